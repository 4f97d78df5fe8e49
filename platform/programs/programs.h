// Programs, the DOS environment and the console: what the run-time gave a
// DOS program to start another one and to write on the screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv {

// True when the last component of a DOS path is fileName, in any case.
bool isDosFileNamed(const char* dosPath, const char* fileName);

// The host executable that stands for a DOS program name such as KVTALLY.EXE
// or C:\DOS\COMMAND.COM: the base name without its .EXE or .COM extension,
// lower-cased, in the program directory; COMMAND.COM is kvcommand. Nothing
// when the name is not a DOS file name or no such program is installed.
std::optional<std::string> hostProgram(const char* dosName);

// Runs the host executable with these arguments on this machine and waits.
// Returns its exit status (128 + the signal when a signal ended it), or -1
// with errno set when it could not be started.
int runProgram(const std::string& executable, const std::vector<std::string>& arguments);

// Puts COMSPEC into the environment when the host has none, so that this
// process and the programs it starts see the same DOS environment.
void ensureDosEnvironment();

}  // namespace kv

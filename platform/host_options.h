// The host's --help and --version for the three programs. They answer before
// anything of the machine is made, and only when the option is the whole
// command line: every other command line is the program's, as on DOS.
#pragma once

namespace kv {

enum class Program { menu, tally, command };

// Prints the program's help or version on standard output and ends with
// status 0 when argv holds only --help or --version; otherwise returns.
void answerHostOptions(int argc, char** argv, Program program);

}  // namespace kv

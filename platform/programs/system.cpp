#include <cerrno>

#include "platform/dos.h"
#include "platform/programs/programs.h"

namespace dos {

namespace {

// Only our own interpreter stands behind COMSPEC: a host program named there
// is never run.
std::optional<std::string> commandInterpreter(const char* comspec) {
  if (!kv::isDosFileNamed(comspec, "COMMAND.COM")) {
    return std::nullopt;
  }
  return kv::hostProgram(comspec);
}

}  // namespace

int system(const char* command) {
  const char* comspec = getenv("COMSPEC");
  std::optional<std::string> interpreter = commandInterpreter(comspec);
  if (command == nullptr) {
    return interpreter ? 1 : 0;
  }
  if (!interpreter) {
    _doserrno = 2;  // file not found
    errno = ENOENT;
    return -1;
  }
  // The line is one argument of the interpreter, never text for a host shell.
  return kv::runProgram(*interpreter, {comspec, "/C", command});
}

}  // namespace dos

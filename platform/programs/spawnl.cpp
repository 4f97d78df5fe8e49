/*
 * Runs a program by its DOS name and waits: the arguments are gathered, the name becomes a host
 * executable, and runProgram's result is returned.
 */
#include <cerrno>
#include <cstdarg>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/programs/programs.h"

namespace dos {

int spawnl(int mode, const char* path, const char* arg0, ...) {
  std::vector<std::string> arguments;
  if (arg0 != nullptr) {
    arguments.emplace_back(arg0);
    va_list list;
    va_start(list, arg0);
    // The caller must end the list with a null pointer, which alone stops this loop.
    while (const char* argument = va_arg(list, const char*)) {
      arguments.emplace_back(argument);
    }
    va_end(list);
  }
  if (mode != P_WAIT || path == nullptr || arg0 == nullptr) {
    errno = EINVAL;
    return -1;
  }
  std::optional<std::string> program = kv::hostProgram(path);
  if (!program) {
    _doserrno = 2;  // file not found
    errno = ENOENT;
    return -1;
  }
  return kv::runProgram(*program, arguments);
}

}  // namespace dos

#include <cstdlib>

#include "platform/dos.h"
#include "platform/programs/programs.h"

namespace kv {

void ensureDosEnvironment() {
  // DOS always had an interpreter named; the host seldom has one.
  ::setenv("COMSPEC", "C:\\DOS\\COMMAND.COM", 0);
}

namespace {

// Named before main, while the process has one thread: adding a name moves
// the environment, and a window thread reading it meanwhile would crash.
const bool interpreterNamed = (ensureDosEnvironment(), true);

}  // namespace

}  // namespace kv

namespace dos {

char* getenv(const char* name) {
  if (name == nullptr) {
    return nullptr;
  }
  kv::ensureDosEnvironment();
  return std::getenv(name);
}

}  // namespace dos

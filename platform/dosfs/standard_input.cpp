/*
 * Treats the host's standard input as handle 0 while the process is headless and no key script is
 * present. The machine lock covers only that check, not the read, which may block.
 */
#include "platform/dosfs/standard_input.h"

#include <unistd.h>

#include <cerrno>

#include "platform/core/machine.h"

namespace kv {

bool standardInputIsStream() {
  if (!headless()) {
    return false;
  }
  Machine::Lock lock(Machine::instance());
  return machine().input.script.present == 0;
}

DosError readStandardInput(void* buffer, unsigned count, unsigned& done) {
  done = 0;
  if (!standardInputIsStream()) {
    return DosError::invalidHandle;
  }
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, count);
    if (got >= 0) {
      done = static_cast<unsigned>(got);
      return DosError::none;
    }
    // A signal that interrupts the read before a byte came is no failure; the read starts again.
    if (errno != EINTR) {
      return DosError::generalFailure;
    }
  }
}

}  // namespace kv

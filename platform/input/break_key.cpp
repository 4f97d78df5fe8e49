// Ctrl-C and Ctrl-Break, as a DOS program met them: the end of the program,
// or, once it took over the break with its own handler, a key it reads and a
// call of that handler at its next console output.
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/core/exit_status.h"
#include "platform/core/machine.h"
#include "platform/input/input_process.h"
#include "platform/input/keyboard_buffer.h"

namespace kv {

namespace {

constexpr std::uint8_t kControlC = 3;
// The program's own answer to Ctrl-C, when it set one.
std::atomic<void (*)(int)> breakHandler{nullptr};

}  // namespace

void setBreakHandler(void (*handler)(int)) { breakHandler.store(handler); }

void breakProgram() {
  if (breakHandler.load() != nullptr) {
    Machine::Lock lock(Machine::instance());
    keyboardPut(machine().input.keyboard, kControlC);
    return;
  }
  std::exit(kExitInterrupted);
}

void handleWaitingBreak() {
  void (*handler)(int) = breakHandler.load();
  if (handler == nullptr) {
    return;
  }
  {
    Machine::Lock lock(Machine::instance());
    KeyboardBuffer& keyboard = machine().input.keyboard;
    if (keyboardEmpty(keyboard) || keyboardPeek(keyboard) != kControlC) {
      return;
    }
    keyboardTake(keyboard);
  }
  handler(SIGINT);
}

}  // namespace kv

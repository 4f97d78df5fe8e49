// What the terminal presenter sends: bytes for a whole screen, for one
// keystroke echoed in a field, for a pointer move, and the time a present
// takes when nothing changed. Runs the presenter on a pseudo-terminal.
//
//   bench_terminal_bytes
#include "platform/dos.h"
// After the run-time header: the host headers would rename its members.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/machine.h"
#include "platform/input/input_state.h"
#include "platform/terminal/terminal.h"
#include "tests/terminal/main_screen_drawing.h"
#include "tests/terminal/pty_harness.h"

namespace {

constexpr int kKeystrokes = 20;
constexpr int kIdlePresents = 20000;

void measure(const char* colourTerm, const char* term) {
  const ptytest::PtyRun run = ptytest::runOnPty([&](ptytest::PtyChild& child) {
    ::unsetenv("KV_KEYS");
    ::unsetenv("KV_KEYS_FILE");
    ::setenv("TERM", term, 1);
    if (colourTerm != nullptr) {
      ::setenv("COLORTERM", colourTerm, 1);
    } else {
      ::unsetenv("COLORTERM");
    }
    kv::Machine::instance();
    child.mark("start");
    ptytest::drawMainScreen();
    kv::presentScreen();
    child.mark("full");
    // Typing into a field: each character echoed, the cursor moved on.
    std::chrono::steady_clock::duration presenting{};
    for (int i = 0; i < kKeystrokes; ++i) {
      ptytest::writeAt(6, 30 + i, "A", 15);
      ptytest::moveCursor(6, 31 + i);
      const auto start = std::chrono::steady_clock::now();
      kv::presentScreen();
      presenting += std::chrono::steady_clock::now() - start;
    }
    child.mark("typed");
    dos::REGS in{}, out{};
    in.x.ax = 1;
    dos::int86(0x33, &in, &out);  // show the pointer
    kv::presentScreen();
    child.mark("pointer shown");
    {
      kv::Machine::Lock lock(kv::Machine::instance());
      kv::machine().input.mouse.x += 8;
    }
    kv::presentScreen();
    child.mark("pointer moved");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kIdlePresents; ++i) kv::presentScreen();
    const auto spent = std::chrono::steady_clock::now() - start;
    child.report(std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count() / kIdlePresents));
    child.report(std::to_string(
        std::chrono::duration_cast<std::chrono::microseconds>(presenting).count() / kKeystrokes));
    // A full repaint, as after a window change.
    child.type("\x0c");
    dos::kbhit();
    kv::presentScreen();
    child.mark("repaint");
  });
  std::printf("TERM=%s COLORTERM=%s\n", term, colourTerm != nullptr ? colourTerm : "(unset)");
  std::printf("  set-up and first screen:      %6zu bytes\n", run.between("start", "full"));
  std::printf("  one keystroke in a field:     %6zu bytes (mean of %d)\n",
              run.between("full", "typed") / kKeystrokes, kKeystrokes);
  std::printf("  pointer shown:                %6zu bytes\n",
              run.between("typed", "pointer shown"));
  std::printf("  pointer moved one cell:       %6zu bytes\n",
              run.between("pointer shown", "pointer moved"));
  std::printf("  full repaint (Ctrl-L):        %6zu bytes\n",
              run.between("pointer moved", "repaint"));
  if (run.reports.size() == 2) {
    std::printf("  present with nothing changed: %6s ns\n", run.reports[0].c_str());
    std::printf("  present after a keystroke:    %6s us\n", run.reports[1].c_str());
  }
}

}  // namespace

int main() {
  measure("truecolor", "xterm-256color");
  measure(nullptr, "xterm-256color");
  measure(nullptr, "xterm");
  return 0;
}

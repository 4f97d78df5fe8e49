// What the terminal presenter sends: bytes for the first screen, for a
// character typed into a field and one deleted with Backspace (the text
// cursor shown, as a field shows it), for a pointer move, for a whole field
// typed over and rewritten, and the time a present takes. Runs the presenter
// on a pseudo-terminal, for truecolor, 256 and 16 colours.
//
//   bench_terminal_bytes
#include "platform/dos.h"
// After the run-time header: the host headers would rename its members.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/machine.h"
#include "platform/graph.h"
#include "platform/input/input_state.h"
#include "platform/terminal/terminal.h"
#include "tests/terminal/main_screen_drawing.h"
#include "tests/terminal/pty_harness.h"

namespace {

constexpr int kKeystrokes = 20;
constexpr int kBackspaces = 10;
constexpr int kPointerMoves = 10;
constexpr int kFieldWidth = 30;
constexpr int kIdlePresents = 20000;
constexpr int kFieldRow = 6, kFieldColumn = 30;

void presentTimed(std::chrono::steady_clock::duration& spent) {
  const auto start = std::chrono::steady_clock::now();
  kv::presentScreen();
  spent += std::chrono::steady_clock::now() - start;
}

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
    gfx::_settextcursor(0x0D0E);
    gfx::_displaycursor(gfx::_GCURSORON);
    ptytest::moveCursor(kFieldRow, kFieldColumn);
    kv::presentScreen();
    child.mark("cursor shown");
    std::chrono::steady_clock::duration presenting{};
    for (int i = 0; i < kKeystrokes; ++i) {
      ptytest::writeAt(kFieldRow, kFieldColumn + i, "A", 15);
      ptytest::moveCursor(kFieldRow, kFieldColumn + i + 1);
      presentTimed(presenting);
    }
    child.mark("typed");
    // Backspace: the cursor back one, the character there blanked.
    for (int i = kKeystrokes; i > kKeystrokes - kBackspaces; --i) {
      ptytest::writeAt(kFieldRow, kFieldColumn + i - 1, " ", 15);
      ptytest::moveCursor(kFieldRow, kFieldColumn + i - 1);
      kv::presentScreen();
    }
    child.mark("deleted");
    // A field full of text typed over from its start, key by key.
    ptytest::writeAt(kFieldRow + 1, kFieldColumn, "OLDNAME.TXT OLDNAME.TXT OLDNA", 14);
    ptytest::moveCursor(kFieldRow + 1, kFieldColumn);
    kv::presentScreen();
    child.mark("field filled");
    for (int i = 0; i < kFieldWidth - 1; ++i) {
      ptytest::writeAt(kFieldRow + 1, kFieldColumn + i, "N", 14);
      ptytest::moveCursor(kFieldRow + 1, kFieldColumn + i + 1);
      kv::presentScreen();
    }
    child.mark("field retyped");
    // The same field given a new value at once, as after a pick.
    ptytest::writeAt(kFieldRow + 1, kFieldColumn, "C:\\WORK\\LETTERS\\JANUARY.DOC  ", 14);
    kv::presentScreen();
    child.mark("field rewritten");
    gfx::_displaycursor(gfx::_GCURSOROFF);
    kv::presentScreen();
    child.mark("cursor hidden");
    dos::REGS in{}, out{};
    in.x.ax = 1;
    dos::int86(0x33, &in, &out);  // show the pointer
    kv::presentScreen();
    child.mark("pointer shown");
    for (int i = 0; i < kPointerMoves; ++i) {
      {
        kv::Machine::Lock lock(kv::Machine::instance());
        kv::machine().input.mouse.x += 8;
      }
      kv::presentScreen();
    }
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
  auto mean = [](std::size_t total, int count) { return static_cast<double>(total) / count; };
  std::printf("TERM=%s COLORTERM=%s\n", term, colourTerm != nullptr ? colourTerm : "(unset)");
  std::printf("  set-up and first screen:        %7zu bytes\n", run.between("start", "full"));
  std::printf("  character typed into a field:   %7.1f bytes (mean of %d)\n",
              mean(run.between("cursor shown", "typed"), kKeystrokes), kKeystrokes);
  std::printf("  character deleted (Backspace):  %7.1f bytes (mean of %d)\n",
              mean(run.between("typed", "deleted"), kBackspaces), kBackspaces);
  std::printf("  field of %d typed over:         %7zu bytes (%d keys)\n", kFieldWidth - 1,
              run.between("field filled", "field retyped"), kFieldWidth - 1);
  std::printf("  field of %d rewritten at once:  %7zu bytes\n", kFieldWidth - 1,
              run.between("field retyped", "field rewritten"));
  std::printf("  pointer shown:                  %7zu bytes\n",
              run.between("cursor hidden", "pointer shown"));
  std::printf("  pointer moved one cell:         %7.1f bytes (mean of %d)\n",
              mean(run.between("pointer shown", "pointer moved"), kPointerMoves), kPointerMoves);
  std::printf("  full repaint (Ctrl-L):          %7zu bytes\n",
              run.between("pointer moved", "repaint"));
  if (run.reports.size() == 2) {
    std::printf("  present with nothing changed:   %7s ns\n", run.reports[0].c_str());
    std::printf("  present after a keystroke:      %7s us\n", run.reports[1].c_str());
  }
}

}  // namespace

int main() {
  measure("truecolor", "xterm-256color");
  measure(nullptr, "xterm-256color");
  measure(nullptr, "xterm");
  return 0;
}

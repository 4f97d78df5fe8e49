// What the terminal presenter sends: bytes for the first screen, for a
// character typed into a field and one deleted with Backspace (the text
// cursor shown, as a field shows it), for a pointer move, for a whole field
// typed over and rewritten, for a list's highlight moved one entry and a
// list paged, and the CPU a present takes after each. Runs the presenter on
// a pseudo-terminal, for truecolor, 256 and 16 colours.
//
//   bench_terminal_bytes
#include "platform/dos.h"
// After the run-time header: the host headers would rename its members.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/machine.h"
#include "platform/graph.h"
#include "platform/input/input_state.h"
#include "platform/terminal/background_presenter.h"
#include "platform/terminal/terminal.h"
#include "tests/support/main_screen_drawing.h"
#include "tests/support/pty_harness.h"

namespace {

constexpr int kKeystrokes = 20;
constexpr int kBackspaces = 10;
constexpr int kPointerMoves = 10;
constexpr int kFieldWidth = 30;
constexpr int kIdlePresents = 20000;
constexpr int kFieldRow = 6, kFieldColumn = 30;
constexpr int kSelectionMoves = 10;
constexpr int kListPages = 10;
constexpr int kListTop = 17, kListRows = 11, kListColumn = 3;

std::chrono::nanoseconds threadCpu() {
  struct timespec now {};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// CPU spent presenting, summed over the presents of one kind of action.
struct PresentCpu {
  std::chrono::nanoseconds spent{};
  int presents = 0;
  void present() {
    const auto start = threadCpu();
    kv::presentScreen();
    spent += threadCpu() - start;
    ++presents;
  }
  std::string microseconds() const {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  static_cast<double>(spent.count()) / 1000.0 / (presents > 0 ? presents : 1));
    return text;
  }
};

// A list entry of the lower box, as the directory list shows it.
std::string listEntry(int page, int index) {
  char text[16];
  std::snprintf(text, sizeof text, "C:\\DIR%02d%03d", page, index);
  return text;
}

// The highlight: an outline around the entry, as the lists draw it.
void outlineEntry(int row, int length, int colour) {
  const short left = static_cast<short>((kListColumn - 1) * 8 - 2);
  const short top = static_cast<short>((row - 1) * 16);
  gfx::_setcolor(static_cast<short>(colour));
  gfx::_rectangle(gfx::_GBORDER, left, top, static_cast<short>(left + length * 8 + 2),
                  static_cast<short>(top + 14));
}

void drawListPage(int page) {
  gfx::_setcolor(0);
  gfx::_rectangle(gfx::_GFILLINTERIOR, 18, 245, 621, 443);
  for (int i = 0; i < kListRows; ++i) {
    ptytest::writeAt(kListTop + i, kListColumn, listEntry(page, i).c_str(), 15);
  }
  outlineEntry(kListTop, static_cast<int>(listEntry(page, 0).size()), 11);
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
    // As while a program waits for its next key: the background presenter rests.
    kv::InputWait waiting;
    PresentCpu typing;
    for (int i = 0; i < kKeystrokes; ++i) {
      ptytest::writeAt(kFieldRow, kFieldColumn + i, "A", 15);
      ptytest::moveCursor(kFieldRow, kFieldColumn + i + 1);
      typing.present();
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
    drawListPage(0);
    kv::presentScreen();
    child.mark("list shown");
    PresentCpu moving;
    for (int i = 0; i < kSelectionMoves; ++i) {
      const int length = static_cast<int>(listEntry(0, 0).size());
      outlineEntry(kListTop + i, length, 0);
      outlineEntry(kListTop + i + 1, length, 11);
      moving.present();
    }
    child.mark("selection moved");
    PresentCpu paging;
    for (int page = 1; page <= kListPages; ++page) {
      drawListPage(page);
      paging.present();
    }
    child.mark("list paged");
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
    child.report(typing.microseconds());
    child.report(moving.microseconds());
    child.report(paging.microseconds());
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
  std::printf("  list highlight moved one entry: %7.1f bytes (mean of %d)\n",
              mean(run.between("list shown", "selection moved"), kSelectionMoves), kSelectionMoves);
  std::printf("  list paged:                     %7.1f bytes (mean of %d)\n",
              mean(run.between("selection moved", "list paged"), kListPages), kListPages);
  std::printf("  pointer shown:                  %7zu bytes\n",
              run.between("list paged", "pointer shown"));
  std::printf("  pointer moved one cell:         %7.1f bytes (mean of %d)\n",
              mean(run.between("pointer shown", "pointer moved"), kPointerMoves), kPointerMoves);
  std::printf("  full repaint (Ctrl-L):          %7zu bytes\n",
              run.between("pointer moved", "repaint"));
  if (run.reports.size() == 4) {
    std::printf("  present with nothing changed:   %7s ns\n", run.reports[0].c_str());
    std::printf("  CPU per present, typed key:     %7s us\n", run.reports[1].c_str());
    std::printf("  CPU per present, highlight:     %7s us\n", run.reports[2].c_str());
    std::printf("  CPU per present, list page:     %7s us\n", run.reports[3].c_str());
  }
}

}  // namespace

int main() {
  measure("truecolor", "xterm-256color");
  measure(nullptr, "xterm-256color");
  measure(nullptr, "xterm");
  return 0;
}

// The line editor on a real (pseudo-)terminal: what typing a line costs in
// bytes, and what the terminal then shows.
#include "platform/dos.h"
// After the run-time header: the host headers would rename its members.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "func/input/input.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/core/machine.h"
#include "platform/terminal/terminal.h"
#include "tests/support/main_screen_drawing.h"
#include "tests/support/pty_harness.h"
#include "tests/support/terminal_model.h"

namespace {

constexpr int kFieldRow = 6, kFieldColumn = 30;
const std::string kLine = "C:\\WORK\\LETTERS\\JAN.TXT";

// Runs StrAll on a pseudo-terminal while a second thread types, then counts the bytes between
// named marks and replays the output into two terminal models, one up to the end of the edit and
// one up to a full repaint. Equal models show that the small updates left the same picture as
// drawing everything again.
TEST(LineEditorOnTerminal, ATypedCharacterCostsAboutOneByte) {
  char field[52];
  const ptytest::PtyRun run = ptytest::runOnPty([&](ptytest::PtyChild& child) {
    for (const char* name : {"KV_KEYS", "KV_KEYS_FILE", "KV_SCREEN_DUMP", "KV_DRIVES"}) {
      ::unsetenv(name);
    }
    ::setenv("KV_MOUSE", "0", 1);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("COLORTERM", "truecolor", 1);
    kv::Machine::resetForTesting();
    ptytest::drawMainScreen();
    SetFactors();
    page = 0;
    tclr = 14;
    htclr = 15;
    bclr = 0;
    mosyn[0] = 'N';
    kv::presentScreen();
    // The person at the keyboard, one key at a time.
    std::thread person([&child] {
      ::usleep(300000);
      // The pause before this mark lets the first full drawing go out, so it is not charged to the
      // typing.
      child.mark("ready");
      for (char key : kLine) {
        child.type(std::string(1, key));
        ::usleep(20000);
      }
      child.mark("typed");
      child.type("\r");
      ::usleep(100000);
      child.mark("entered");
      child.type("\x0c");  // Ctrl-L: everything drawn again
      ::usleep(200000);
      child.mark("repainted");
      child.type("x");
    });
    std::memset(field, ' ', sizeof field);
    field[30] = '\0';
    StrAll(new_str, field, 2, 30, kFieldRow, kFieldColumn, 1, 30, 1, tclr, htclr);
    // StrAll has returned on Enter; polling goes on until the final x, which is typed only after
    // the repaint mark.
    while (dos::kbhit() == 0) {
    }
    person.join();
    // The edit runs in the child process, so the field's text travels back as a report.
    child.report(std::string(field, 30));
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  ASSERT_EQ(run.reports.size(), 1u);
  EXPECT_EQ(run.reports[0], kLine + std::string(30 - kLine.size(), ' '));
  // The limit is four bytes per character, 4 * 23 = 92 for this line.
  EXPECT_LE(run.between("ready", "typed"), 4 * kLine.size())
      << run.output.substr(run.at("ready"), run.between("ready", "typed"));

  ptytest::TerminalModel typed, repainted;
  // Both models start from the first byte, since a terminal's picture builds up from all earlier
  // output.
  typed.feed(run.output.substr(0, run.at("entered")));
  repainted.feed(run.output.substr(0, run.at("repainted")));
  // The model counts from 0 and the screen from 1, so row 6, column 30 is read at 5, 29.
  EXPECT_EQ(typed.text(kFieldRow - 1, kFieldColumn - 1, static_cast<int>(kLine.size())), kLine);
  // 2400 is 30 rows of 80 cells.
  EXPECT_GT(run.between("entered", "repainted"), 2400u) << "a whole screen again";
  for (int row = 0; row < 30; ++row) {
    EXPECT_TRUE(typed.text(row) == repainted.text(row)) << "row " << row;
    for (int column = 0; column < 80; ++column) {
      ASSERT_TRUE(typed.at(row, column) == repainted.at(row, column))
          << "the cell at row " << row << ", column " << column << " is as a repaint shows it";
    }
  }
}

}  // namespace

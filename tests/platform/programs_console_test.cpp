/*
 * Checks the console side of the dos:: run-time by reading the machine's video memory after each
 * call. A test picks a mode, prints through dos::printf, puts, putch or perror, or runs a command
 * or child program, then compares rows, cells and the cursor. Commands and children are separate
 * processes writing to the same shared screen, so their output must continue where the parent's
 * stopped.
 */
#include "programs_test_support.h"
// Everything else.
#include <cerrno>
#include <string>

namespace {

class ProgramsConsole : public programstest::ProgramsTest {
 protected:
  void SetUp() override {
    ProgramsTest::SetUp();
    kv::Machine::instance();
  }

  static void expectCursor(int r, int c) {
    // Each page has its own cursor, so the active page selects which one is compared; rows and
    // columns count from 0.
    EXPECT_EQ(video().cursor[video().activePage].row, r);
    EXPECT_EQ(video().cursor[video().activePage].column, c);
  }
};

TEST_F(ProgramsConsole, PrintfWritesThroughTheBiosWithCarriageReturnAndLineFeed) {
  setMode(kTextMode);
  EXPECT_EQ(dos::printf("AB\n%s %d", "ilen", -1), 10);
  EXPECT_EQ(row(0), "AB");
  EXPECT_EQ(row(1), "ilen -1");
  // "ilen -1" fills columns 0 to 6, leaving the cursor on 7.
  expectCursor(1, 7);
}

TEST_F(ProgramsConsole, PrintsInTheGraphicsModeInAReadableColour) {
  setMode(kGraphicsMode);
  dos::printf("\nilen %d %s\n", -1, dos::strerror(ENOENT));
  EXPECT_EQ(row(0), "");
  EXPECT_EQ(row(1), "ilen -1 No such file or directory");
  // The text view keeps a colour with each cell; this is the "i" that starts row 1.
  EXPECT_EQ(video().view[1][0].colour, 15);
  expectCursor(2, 0);
}

TEST_F(ProgramsConsole, PutsEndsTheLineAndPutchWritesTheBareCharacter) {
  setMode(kTextMode);
  EXPECT_EQ(dos::puts("ONE"), 0);
  EXPECT_EQ(dos::putch('A'), 'A');
  dos::putch('\n');  // a line feed alone keeps the column
  dos::putch('B');
  EXPECT_EQ(row(0), "ONE");
  EXPECT_EQ(row(1), "A");
  // The line feed moved down from column 1 without returning to column 0, so B stands under the
  // column after A.
  EXPECT_EQ(row(2), " B");
}

TEST_F(ProgramsConsole, LongOutputIsWrittenWhole) {
  setMode(kTextMode);
  std::string text(100, 'x');
  EXPECT_EQ(dos::printf("%s", text.c_str()), 100);
  EXPECT_EQ(row(0), std::string(80, 'x'));
  EXPECT_EQ(row(1), std::string(20, 'x'));
}

TEST_F(ProgramsConsole, PerrorWritesTheTextAndTheErrorOnTheScreen) {
  setMode(kTextMode);
  errno = ENOENT;
  dos::perror("Read Error kvcfig.cfg");
  errno = EACCES;
  dos::perror("");
  errno = EMFILE;
  dos::perror(nullptr);
  EXPECT_EQ(row(0), "Read Error kvcfig.cfg: No such file or directory");
  EXPECT_EQ(row(1), "Permission denied");
  EXPECT_EQ(row(2), "Too many open files");
  expectCursor(3, 0);
}

TEST_F(ProgramsConsole, ClsClearsTheTextScreenAndHomesTheCursor) {
  setMode(kTextMode);
  // Fills the screen and moves the cursor away from the top, so that the home position checked at
  // the end is the work of CLS.
  for (int r = 0; r < 25; ++r) {
    dos::printf("line %d\n", r);
  }
  video().text[3][5] = 'Z' | 0x1E << 8;
  ASSERT_EQ(dos::system("CLS"), 0);
  for (int r = 0; r < kv::kTextRows; ++r) {
    for (int c = 0; c < kv::kGridColumns; ++c) {
      ASSERT_EQ(video().text[r][c], ' ' | 0x07 << 8) << r << "," << c;
    }
  }
  expectCursor(0, 0);
}

TEST_F(ProgramsConsole, ClsClearsTheGraphicsScreenAndItsText) {
  setMode(kGraphicsMode);
  dos::printf("\n\n   drawn text");
  // The last pixel of the bottom row lies far from the drawn text, so clearing just the text area
  // would leave it behind.
  video().frame[479][639] = 9;
  ASSERT_EQ(dos::system("CLS"), 0);
  for (int y = 0; y < kv::kScreenHeight; ++y) {
    for (int x = 0; x < kv::kScreenWidth; ++x) {
      ASSERT_EQ(video().frame[y][x], 0) << x << "," << y;
    }
  }
  // In this mode row() reads the text view, which is kept apart from the pixels and has to be
  // emptied as well.
  for (int r = 0; r < kv::kGridRows; ++r) {
    EXPECT_EQ(row(r), "") << r;
  }
  expectCursor(0, 0);
}

TEST_F(ProgramsConsole, RefusedCommandsAreAnsweredOnTheScreen) {
  setMode(kTextMode);
  EXPECT_EQ(dos::system("C:\\DOS\\FROB A: /S"), 1);
  EXPECT_EQ(dos::system("Q:"), 1);
  EXPECT_EQ(row(0), "Bad command or file name");
  EXPECT_EQ(row(1), "Invalid drive specification");
  // Each message ends its own line: two refusals on rows 0 and 1 leave the cursor at the start of
  // row 2.
  expectCursor(2, 0);
}

TEST_F(ProgramsConsole, OverlongLineIsRefusedRatherThanCut) {
  setMode(kTextMode);
  // The line is 2004 characters long and starts with a valid command, so a shortened copy could
  // pass for CLS.
  std::string line = "CLS " + std::string(2000, 'X');
  EXPECT_EQ(dos::system(line.c_str()), 1);
  EXPECT_EQ(row(0), "Command line too long");
}

TEST_F(ProgramsConsole, ChildProgramPrintsOnTheSameScreen) {
  setMode(kTextMode);
  dos::printf("parent\n");
  // The child's text goes to row 1, after the parent's line end, and the parent then carries on at
  // row 2: the cursor is shared along with the screen.
  ASSERT_EQ(dos::spawnl(dos::P_WAIT, "KVCHILD.EXE", "KVCHILD.EXE", "print", "child", nullptr), 0);
  dos::printf("parent again");
  EXPECT_EQ(row(0), "parent");
  EXPECT_EQ(row(1), "child");
  EXPECT_EQ(row(2), "parent again");
}

}  // namespace

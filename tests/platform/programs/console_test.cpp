/*
 * Drives the dos:: console calls and reads the outcome back from the machine's video memory:
 * characters through row(), the cursor through expectCursor, single pixels and cells directly.
 * Each screen test calls setMode first, since the mode decides whether row() reads the text cells
 * or the graphics text view. Output from dos::system and from a spawned child lands in the same
 * memory, so its place among the program's own lines can be checked. The second fixture covers
 * redirecting handle 1 to a file and the two ways Ctrl-C reaches a program.
 */
#include "programs_test_support.h"
// Everything else.
#include <cerrno>
#include <fstream>
#include <string>
#include <utility>

#include "platform/input/input_process.h"

namespace {

class ProgramsConsole : public programstest::ProgramsTest {
 protected:
  // The base class sets KV_DRIVES and the program directory first; the machine is made on first
  // use, so creating it earlier would miss them.
  void SetUp() override {
    ProgramsTest::SetUp();
    kv::Machine::instance();
  }

  static void expectCursor(int r, int c) {
    EXPECT_EQ(video().cursor[video().activePage].row, r);
    EXPECT_EQ(video().cursor[video().activePage].column, c);
  }
};

TEST_F(ProgramsConsole, PrintfWritesThroughTheBiosWithCarriageReturnAndLineFeed) {
  setMode(kTextMode);
  // The count is of characters before line-end translation: 3 for "AB\n", 4 for "ilen", 1 for the
  // space and 2 for "-1" make 10. The added carriage return is not counted.
  EXPECT_EQ(dos::printf("AB\n%s %d", "ilen", -1), 10);
  EXPECT_EQ(row(0), "AB");
  EXPECT_EQ(row(1), "ilen -1");
  expectCursor(1, 7);
}

TEST_F(ProgramsConsole, PrintsInTheGraphicsModeInAReadableColour) {
  setMode(kGraphicsMode);
  dos::printf("\nilen %d %s\n", -1, dos::strerror(ENOENT));
  EXPECT_EQ(row(0), "");
  EXPECT_EQ(row(1), "ilen -1 No such file or directory");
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
  EXPECT_EQ(row(2), " B");
}

TEST_F(ProgramsConsole, LongOutputIsWrittenWhole) {
  setMode(kTextMode);
  std::string text(100, 'x');
  EXPECT_EQ(dos::printf("%s", text.c_str()), 100);
  // 100 characters fill the 80 columns of row 0 and wrap with 20 left for row 1.
  EXPECT_EQ(row(0), std::string(80, 'x'));
  EXPECT_EQ(row(1), std::string(20, 'x'));
}

// A text and an end of line, short or longer than a line of the formatter.
TEST_F(ProgramsConsole, PrintfOfATextAndAnEndOfLineShowsItWhole) {
  setMode(kTextMode);
  const std::string longText(300, 'y');
  EXPECT_EQ(dos::printf("%s\n", "C:\\F1.TXT"), 10);
  EXPECT_EQ(dos::printf("%s\n", longText.c_str()), 301);
  EXPECT_EQ(dos::printf("%s\n", ""), 1);
  EXPECT_EQ(row(0), "C:\\F1.TXT");
  EXPECT_EQ(row(1), std::string(80, 'y'));
  // The 300 characters start on row 1 and take three full rows, 240 characters, then 60 on row 4.
  // Their line end moves to row 5, and the empty text's line end to row 6.
  EXPECT_EQ(row(4), std::string(60, 'y'));
  EXPECT_EQ(row(5), "");
  expectCursor(6, 0);
}

TEST_F(ProgramsConsole, PerrorWritesTheTextAndTheErrorOnTheScreen) {
  setMode(kTextMode);
  errno = ENOENT;
  dos::perror("Read Error kvcfig.cfg");
  // With an empty or null text the error stands alone, without the ": " that follows a real
  // prefix.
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
  for (int r = 0; r < 25; ++r) {
    dos::printf("line %d\n", r);
  }
  // The low byte of a cell is the character and the high byte its attribute. Planting 0x1E shows
  // that CLS resets the attribute to 0x07 as well as blanking the character.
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
  video().frame[479][639] = 9;
  ASSERT_EQ(dos::system("CLS"), 0);
  for (int y = 0; y < kv::kScreenHeight; ++y) {
    for (int x = 0; x < kv::kScreenWidth; ++x) {
      ASSERT_EQ(video().frame[y][x], 0) << x << "," << y;
    }
  }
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
  expectCursor(2, 0);
}

TEST_F(ProgramsConsole, OverlongLineIsRefusedRatherThanCut) {
  setMode(kTextMode);
  // Cut short, this line would still begin with CLS and could run as a clear with status 0; the
  // status 1 and the message show it was refused whole.
  std::string line = "CLS " + std::string(2000, 'X');
  EXPECT_EQ(dos::system(line.c_str()), 1);
  EXPECT_EQ(row(0), "Command line too long");
}

TEST_F(ProgramsConsole, ChildProgramPrintsOnTheSameScreen) {
  setMode(kTextMode);
  dos::printf("parent\n");
  ASSERT_EQ(dos::spawnl(dos::P_WAIT, "KVCHILD.EXE", "KVCHILD.EXE", "print", "child", nullptr), 0);
  dos::printf("parent again");
  EXPECT_EQ(row(0), "parent");
  EXPECT_EQ(row(1), "child");
  EXPECT_EQ(row(2), "parent again");
}

}  // namespace

namespace {

class ProgramsStandardOutput : public programstest::ProgramsTest {
 protected:
  void SetUp() override {
    ProgramsTest::SetUp();
    kv::Machine::instance();
  }
};

TEST_F(ProgramsStandardOutput, Dup2SendsWhatIsPrintedIntoAFileAndBack) {
  setMode(kTextMode);
  int file = -1;
  ASSERT_EQ(dos::_dos_creat("C:\\OUT.TXT", dos::_A_NORMAL, &file), 0u);
  EXPECT_EQ(dos::isatty(1), 1);
  ASSERT_EQ(dos::dup2(file, 1), 0);
  EXPECT_EQ(dos::isatty(1), 0);
  dos::printf("into %s\n", "the file");
  dos::putch('!');
  // Handle 2 still leads to the screen, so copying it over handle 1 undoes the redirection.
  ASSERT_EQ(dos::dup2(2, 1), 0);
  dos::printf("on the screen");
  dos::_dos_close(file);
  std::ifstream in(root_ / "c" / "OUT.TXT", std::ios::binary);
  // printf's line feed reaches the file as "\r\n", while putch adds nothing. Opening in binary
  // keeps the carriage return visible.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "into the file\r\n!");
  EXPECT_EQ(row(0), "on the screen");

  // Each pair fails with EBADF: 17 was not opened here, file is already closed, and 0 and 2 are
  // refused as targets even though the source is open.
  for (auto [from, to] : {std::pair{17, 1}, std::pair{file, 1}, std::pair{2, 0}, std::pair{2, 2}}) {
    errno = 0;
    EXPECT_EQ(dos::dup2(from, to), -1) << from << " to " << to;
    EXPECT_EQ(errno, EBADF);
  }
  EXPECT_EQ(dos::isatty(2), 1);
}

int breaks = 0;
void CountBreak(int) { breaks++; }

TEST_F(ProgramsStandardOutput, WithABreakHandlerCtrlCIsAKeyOrTheHandlersCall) {
  EXPECT_EQ(dos::signal(SIGTERM, CountBreak), SIG_ERR);
  EXPECT_EQ(dos::signal(SIGINT, CountBreak), SIG_DFL);
  kv::breakProgram();  // Ctrl-C while the program waits for a key
  // A waiting getch receives the break as key code 3, and the handler is not called.
  EXPECT_EQ(dos::getch(), 3);
  EXPECT_EQ(breaks, 0);
  // Found next in the buffer when the program writes: the handler's.
  kv::breakProgram();
  kv::handleWaitingBreak();
  EXPECT_EQ(breaks, 1);
  // The handler's call used up the break, so no key is left to read.
  EXPECT_EQ(dos::kbhit(), 0);
  // Putting SIG_DFL back keeps CountBreak from staying installed for later tests in this process.
  EXPECT_EQ(dos::signal(SIGINT, SIG_DFL), CountBreak);
}

}  // namespace

// The machine's header goes first: the host's <sys/stat.h>, which gtest
// pulls in, defines macros that clash with its names.
// clang-format off
#include "platform/dos.h"
// clang-format on

#include <gtest/gtest.h>

#include <string>

#include "func/input/input.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "tests/support/test_machine.h"

namespace {

class MouseTest : public test::MachineTest {
 protected:
  // Puts the mouse in use. The test of the switched-off case calls Start directly and sets mosyn
  // itself.
  void Use(const char* keys, bool driver = true) {
    Start(keys, driver);
    mosyn[0] = 'Y';
  }
  // This refers to the live driver, so a value needed for a later comparison must be copied first,
  // as ShowAndHideThePointer does with visibility.
  static const kv::MouseDriver& Driver() { return kv::machine().input.mouse; }
};

TEST_F(MouseTest, ResetReportsTheDriver) {
  Use(nullptr);
  m1 = 0;
  m2 = m3 = m4 = 0;
  mouse(&m1, &m2, &m3, &m4);
  EXPECT_NE(m1, 0);
  EXPECT_EQ(m2, 2);
}

TEST_F(MouseTest, ResetWithoutADriver) {
  Use(nullptr, false);
  m1 = 0;
  mouse(&m1, &m2, &m3, &m4);
  EXPECT_EQ(m1, 0);
}

TEST_F(MouseTest, SetPosPutsThePointerOnTheCellCentre) {
  Use(nullptr);
  // The pointer goes to the middle of the 8 by 16 cell: x = 8 * 55 + 4 = 444 and y = 16 * 28 + 8 =
  // 456.
  MouseSetPos(29, 56);
  EXPECT_EQ(m3, 444);
  EXPECT_EQ(m4, 456);
  EXPECT_EQ(Driver().x, 444);
  EXPECT_EQ(Driver().y, 456);
}

TEST_F(MouseTest, ShowAndHideThePointer) {
  Use(nullptr);
  MouseInit();
  const int hidden = Driver().visibility;
  MouseCursorOn();
  EXPECT_GT(Driver().visibility, 0);
  MouseCursorOff();
  EXPECT_EQ(Driver().visibility, hidden);
}

TEST_F(MouseTest, WithoutTheMouseInUseNoWrapperCallsTheDriver) {
  for (const char* yn : {"N", "n", "X"}) {
    Start("a");
    mosyn[0] = yn[0];
    // 99 and 7 are markers: the first must survive, which shows that the driver was not called,
    // while MouseGetStatus still has to replace the second with 0.
    m1 = 99;
    m2 = 7;
    MouseInit();
    MouseCursorOn();
    MouseSetPos(29, 56);
    EXPECT_EQ(Driver().visibility <= 0, true);
    EXPECT_NE(Driver().x, 444);
    MouseGetStatus();
    EXPECT_EQ(m2, 0);
    EXPECT_EQ(m1, 99) << "no driver call";
    EXPECT_EQ(dos::getch(), 'a') << "the key is still waiting";
  }
  Start(nullptr);
  mosyn[0] = 'Y';
  mos_sup = 'N';
  MouseSetPos(29, 56);
  EXPECT_NE(Driver().x, 444) << "mos_sup must be Y too";
}

TEST_F(MouseTest, LowerCaseYIsInUse) {
  Use(nullptr);
  mosyn[0] = 'y';
  MouseSetPos(2, 3);
  EXPECT_EQ(Driver().x, 20);
  EXPECT_EQ(Driver().y, 24);
}

TEST_F(MouseTest, GetStatusReportsAButton) {
  Use("{CLICK 3 5}");
  MouseGetStatus();
  EXPECT_EQ(m2, 1);
  EXPECT_EQ(m3, 36);
  EXPECT_EQ(m4, 40);
}

TEST_F(MouseTest, GetStatusLeavesAWaitingKey) {
  // A key at the head of the script ends the wait and stays there, so getch still gets it; after
  // that the click is reached.
  Use("k{CLICK 3 5}");
  MouseGetStatus();
  EXPECT_EQ(m2, 0);
  EXPECT_EQ(dos::getch(), 'k');
  MouseGetStatus();
  EXPECT_EQ(m2, 1);
}

// A button pressed at the terminal and held: the first wait takes it, the
// next ones wait on until it was released and pressed again. The script's
// moves let each wait look at the mouse before a key comes.
TEST_F(MouseTest, AHeldPressAnswersOneWaitOnly) {
  Use("{MOVE 10 10}{MOVE 11 11}x{MOVE 12 12}");
  kv::MouseDriver& driver = kv::machine().input.mouse;
  kv::pressButtons(driver, 1);
  MouseGetStatus();
  EXPECT_EQ(m2, 1) << "the press";
  MouseGetStatus();
  EXPECT_EQ(m2, 0) << "still held: the wait goes on to the key";
  EXPECT_EQ(dos::getch(), 'x');
  // Clearing the buttons counts as the release; without it the second press would look like the
  // held one.
  driver.buttons = 0;
  kv::pressButtons(driver, 1);
  MouseGetStatus();
  EXPECT_EQ(m2, 1) << "released and pressed again";
}

// Clicks over before the program looks, one after another, and both buttons.
TEST_F(MouseTest, ScriptedClicksEachAnswerAWait) {
  Use("{CLICK 3 5}{CLICK 4 6}{BOTH 5 7}");
  for (short expected : {1, 1, 3}) {
    MouseGetStatus();
    EXPECT_EQ(m2, expected);
  }
}

TEST(MosDesFind, HitTable) {
  struct Case {
    short row, col;
    char code;
  };
  // The hit columns follow the length of the label from column 68 on: "0=Backup" covers 68 to 75
  // and "1=Restore" 68 to 76, so the cell after that is a miss.
  const Case cases[] = {
      {4, 68, '0'},  {4, 75, '0'},  {4, 76, ' '},  {4, 67, ' '},  {5, 68, '1'},  {5, 72, '1'},
      {5, 76, '1'},  {5, 77, ' '},  {6, 73, '2'},  {6, 74, ' '},  {7, 74, '3'},  {8, 77, '4'},
      {9, 77, '5'},  {10, 74, '6'}, {11, 75, '7'}, {12, 75, '8'}, {13, 68, '9'}, {13, 73, '9'},
      {13, 74, ' '}, {14, 70, ' '}, {3, 70, ' '},  {1, 1, ' '},
  };
  for (const Case& c : cases) {
    // Every pixel of the cell maps to it.
    for (short dx : {0, 7}) {
      for (short dy : {0, 15}) {
        // The marker 'z' shows that a miss writes a blank instead of leaving the old code.
        dos_func_code[0] = 'z';
        MosDesFind(static_cast<short>(16 * (c.row - 1) + dy),
                   static_cast<short>(8 * (c.col - 1) + dx));
        EXPECT_EQ(dos_func_code[0], c.code) << c.row << "," << c.col;
        EXPECT_EQ(dos_func_code[1], '\0');
      }
    }
  }
}

TEST(MosDesFind, AnEntryOfRowAndColumnZeroEndsTheTable) {
  // frow and fcol are shared with the other tests, so the entry is put back. With entry 2 zeroed
  // the search stops before entry 3, row 7, and finds nothing.
  const short row_keep = frow[2];
  const short col_keep = fcol[2];
  frow[2] = 0;
  fcol[2] = 0;
  MosDesFind(16 * 6 + 8, 8 * 70 + 4);  // row 7, the entry after the end
  EXPECT_EQ(dos_func_code[0], ' ');
  frow[2] = row_keep;
  fcol[2] = col_keep;
  MosDesFind(16 * 6 + 8, 8 * 70 + 4);
  EXPECT_EQ(dos_func_code[0], '3');
}

struct PickCase {
  const char* name;
  const char* keys;
  short ilen;
  char code;
};

// A pick gives ilen 1 and a cancel gives 0. ESC or both buttons leave the '?' set beforehand, but
// a missed click has already written a blank, so ESC after a miss leaves ' '. F1 has no character
// and gives its scan code 0x3B, which is ';'.
const PickCase kPickCases[] = {
    {"ClickOnALabel", "{CLICK 5 72}", 1, '1'},
    {"RightClickOnALabel", "{RCLICK 13 68}", 1, '9'},
    {"AMissWaitsOn", "{CLICK 5 77}{CLICK 4 70}", 1, '0'},
    {"AMissThenEsc", "{CLICK 5 77}{ESC}", 0, ' '},
    {"BothButtons", "{BOTH 20 20}", 0, '?'},
    {"BothButtonsOnALabel", "{BOTH 5 70}", 0, '?'},
    {"EscKey", "{ESC}", 0, '?'},
    {"ADigitKey", "4", 1, '4'},
    {"ALetterKey", "q", 1, 'q'},
    {"AnExtendedKeyGivesItsScanCode", "{F1}", 1, ';'},
};

class FunctionPick : public MouseTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(FunctionPick, TakesTheCode) {
  const PickCase& c = GetParam();
  Use(c.keys);
  // '?' and -1 are not results of a pick in these cases, so a field left untouched can be
  // recognised.
  dos_func_code[0] = '?';
  dos_func_code[1] = '\0';
  ilen = -1;
  MosFuncInput();
  EXPECT_EQ(ilen, c.ilen);
  EXPECT_EQ(dos_func_code[0], c.code);
  EXPECT_EQ(dos_func_code[1], '\0');
  EXPECT_LE(Driver().visibility, 0) << "the pointer is hidden again";
}

INSTANTIATE_TEST_SUITE_P(Picks, FunctionPick, ::testing::ValuesIn(kPickCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

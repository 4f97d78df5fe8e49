/*
 * Checks the text and clearing routines by what they leave in the machine's frame and where they
 * leave the cursor. Many tests first paint the target with 'x' or a flat colour, so that untouched
 * cells can be told from blanked ones. ClrArea and SetArea are measured with ClearedRect and
 * CountColour, which read the frame pixel by pixel. lchr is a shared limit that writString and
 * CurDirPrint depend on, so tests set it before the call where it matters, and InpMes must leave
 * it as it was.
 */
#include "func/screen/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "func/state.h"
#include "platform/graph.h"
#include "tests/support/test_machine.h"

namespace {

using test::MachineTest;

class ScreenTest : public MachineTest {
 protected:
  void SetUp() override { Start(); }

  // Fills rows 1 to 3 with 'x' in colour 9 and writes s from (2, 1).
  std::string WriteOverXs(const std::string& s, short limit = 46) {
    for (int r = 1; r <= 3; r++) Paint(r, 1, std::string(80, 'x'));
    lchr = limit;
    gfx::_settextposition(2, 1);
    writString(s.c_str(), 14, page);
    return Row(2);
  }
};

TEST_F(ScreenTest, WritStringTrimsAndLimits) {
  struct Case {
    std::string s;
    short lchr;
    int written;  // characters from column 1
  };
  const Case cases[] = {
      {"AB        ", 46, 2},           // trailing blanks are not written
      {std::string(10, ' '), 46, 10},  // all blanks: written with its blanks
      {"A     ", 46, 6},               // only the first is text: written whole
      {std::string(60, 'Q'), 46, 47},  // at most 47
      {std::string(60, 'Q'), 20, 21},  // at most lchr + 1
      {"A B   ", 46, 3},               // inner blanks stay
      {std::string(46, 'Q') + "  ", 46, 46},
      {"", 46, 0},
  };
  for (const Case& c : cases) {
    const std::string row = WriteOverXs(c.s, c.lchr);
    // The cells past the text must still hold 'x': with lchr 20 the limit is 21 characters, so 59
    // remain.
    const std::string expected = c.s.substr(0, c.written) + std::string(80 - c.written, 'x');
    EXPECT_EQ(row, expected) << '"' << c.s << "\" lchr " << c.lchr;
    EXPECT_EQ(Colour(2, 1), c.written > 0 ? 14 : 9);
    short col, r;
    getxy(&col, &r, page);
    // getxy counts from 0, so after n characters from column 1 it reports n.
    EXPECT_EQ(col, c.written) << "the cursor follows the text";
  }
}

TEST_F(ScreenTest, WrtStrVarLenWritesIndexesZeroToN) {
  struct Case {
    std::string s;
    short n;
    int written;
  };
  // n is the last index, not a length: 30 writes indexes 0 to 30, which is 31 characters, and 7
  // keeps the trailing blanks of an 8-character string. n = 0 is the exception and writes nothing.
  const Case cases[] = {
      {"C:", 0, 0},                                        // nothing for n = 0
      {"C:", 2, 2},                                        // the NUL ends it
      {"X", 1, 1},        {std::string(50, 'D'), 30, 31},  // no cap, no trimming
      {"AB      ", 7, 8},
  };
  for (const Case& c : cases) {
    Paint(2, 1, std::string(80, 'x'));
    gfx::_settextposition(2, 1);
    WrtStrVarLen(c.s.c_str(), 12, page, c.n);
    EXPECT_EQ(Row(2), c.s.substr(0, c.written) + std::string(80 - c.written, 'x')) << c.n;
  }
}

TEST_F(ScreenTest, TextRunningPastColumn80WrapsToTheNextRow) {
  gfx::_settextposition(4, 78);
  writString("ABCDE", 14, page);
  EXPECT_EQ(Row(4, 78, 3), "ABC");
  EXPECT_EQ(Row(5, 1, 2), "DE");
  gfx::_settextposition(6, 79);
  WrtStrVarLen("1234", 14, page, 3);
  EXPECT_EQ(Row(6, 79, 2), "12");
  EXPECT_EQ(Row(7, 1, 2), "34");
}

TEST_F(ScreenTest, StringShowAndStrBlankShow) {
  String_Show("HELLO", 4, 10, 30, 13, page);
  EXPECT_EQ(Row(10, 30, 5), "HELLO");
  EXPECT_EQ(Colour(10, 30), 13);

  // Two widths are at work: 50 characters are blanked in the buffer, which needs 51 bytes, and 30
  // on the screen erases 31 columns.
  char field[52] = "C:\\STUFF";
  Paint(6, 30, std::string(31, 'x'));
  Str_Blank_Show(field, 50, 30, 6, 30, bclr, page);
  EXPECT_EQ(std::string(field), std::string(50, ' '));
  EXPECT_EQ(Row(6, 30, 32), std::string(31, ' ') + ' ') << "31 columns erased";
  EXPECT_EQ(Colour(6, 30), bclr);
}

TEST_F(ScreenTest, CurDirPrintErasesLchrColumnsThenWritesThePath) {
  // Of the 50 painted columns 46 are cleared, the value lchr has here, so four 'x' remain at the
  // end.
  Paint(15, 22, std::string(50, 'x'));
  CurDirPrint("C:\\WORK", 15, 22);
  EXPECT_EQ(Row(15, 22, 50), "C:\\WORK" + std::string(39, ' ') + "xxxx");
  EXPECT_EQ(Colour(15, 22), htclr);
  EXPECT_EQ(Colour(15, 40), bclr);

  // -3 must write nothing and leave the 'x' in place, while 200 still writes the path.
  for (short width : {short{-3}, short{200}}) {  // lchr outside the blank line
    Paint(15, 22, std::string(50, 'x'));
    lchr = width;
    CurDirPrint("C:\\WORK", 15, 22);
    EXPECT_EQ(Row(15, 22, 7), width < 0 ? "xxxxxxx" : "C:\\WORK") << width;
  }
}

TEST_F(ScreenTest, CalcXYRectangles) {
  static const std::string status_line(73, ' ');
  struct Case {
    short row, col;
    const char* s;
    short x1, y1, x2, y2;
  };
  // The rectangle follows from x1 = 8 * (col - 1) - 2, y1 = 16 * (row - 1), x2 = 8 * (col - 1 +
  // length) and y2 = y1 + 14. For 38 characters at column 22 that is 166 to 472; column 1 gives
  // -2, left of the screen.
  const Case cases[] = {
      {12, 22, "Enter Function Code - ESC To Terminate", 166, 176, 472, 190},
      {1, 1, "A", -2, 0, 8, 14},
      {30, 80, "", 630, 464, 632, 478},
      {29, 4, status_line.c_str(), 22, 448, 608, 462},
  };
  for (const Case& c : cases) {
    CalcXY(c.row, c.col, c.s);
    EXPECT_EQ(x1_xy, c.x1) << c.row << "," << c.col;
    EXPECT_EQ(y1_xy, c.y1);
    EXPECT_EQ(x2_xy, c.x2);
    EXPECT_EQ(y2_xy, c.y2);
  }
}

// Clears fill with palette index 0: paint the screen 5 and find the hole.
struct Rect {
  int x1, y1, x2, y2;
};

// An inverted rectangle comes back when no pixel is 0. Otherwise it bounds the cleared pixels but
// cannot show a gap inside, which is what counting them adds.
Rect ClearedRect() {
  Rect r{640, 480, -1, -1};
  for (int y = 0; y < 480; y++) {
    for (int x = 0; x < 640; x++) {
      if (test::MachineTest::Pixel(x, y) != 0) continue;
      r.x1 = std::min(r.x1, x);
      r.y1 = std::min(r.y1, y);
      r.x2 = std::max(r.x2, x);
      r.y2 = std::max(r.y2, y);
    }
  }
  return r;
}

int CountColour(int colour) {
  int n = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) n += test::MachineTest::Pixel(x, y) == colour;
  return n;
}

void PaintScreen(short colour) {
  gfx::_setcolor(colour);
  gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 639, 479);
}

TEST_F(ScreenTest, ClrAreaClearsTheCellsOfLenMinusOne) {
  struct Case {
    short row, col, len;
    Rect expected;
  };
  // len is one more than the number of cells cleared: 54 at column 13 clears 53, from 96 - 2 = 94
  // to 96 + 53 * 8 = 520.
  const Case cases[] = {
      {12, 13, 54, {94, 176, 520, 190}},  // the message line
      {29, 4, 74, {22, 448, 608, 462}},   // the status line
      {5, 10, 1, {70, 64, 72, 78}},       // len 1: the two pixels left of the cell and its first
  };
  for (const Case& c : cases) {
    PaintScreen(5);
    ClrArea(c.row, c.col, 3, c.len);
    const Rect r = ClearedRect();
    EXPECT_EQ(r.x1, c.expected.x1) << c.row << "," << c.col << " len " << c.len;
    EXPECT_EQ(r.y1, c.expected.y1);
    EXPECT_EQ(r.x2, c.expected.x2);
    EXPECT_EQ(r.y2, c.expected.y2);
    const int area = (c.expected.x2 - c.expected.x1 + 1) * (c.expected.y2 - c.expected.y1 + 1);
    EXPECT_EQ(CountColour(0), area) << "the whole rectangle and nothing else";
  }
  // The viewport is the whole screen again.
  gfx::_setcolor(6);
  // A fill that reaches both corners shows that no clipping region was left behind.
  gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 639, 479);
  EXPECT_EQ(Pixel(0, 0), 6);
  EXPECT_EQ(Pixel(639, 479), 6);
}

TEST_F(ScreenTest, ClrAreaOutsideItsLineBufferStaysInIt) {
  PaintScreen(5);
  ClrArea(3, 5, 0, 0);  // no cells: as len 1
  EXPECT_EQ(ClearedRect().x2, 8 * 4);
  PaintScreen(5);
  // 129 characters would reach x = 1032, so the right edge stops at the screen's 639.
  ClrArea(1, 1, 0, 500);  // wider than the 129-character line
  EXPECT_EQ(ClearedRect().x2, 8 * 129 > 639 ? 639 : 8 * 129);
}

TEST_F(ScreenTest, SetAreaClearsAPixelRectangle) {
  PaintScreen(5);
  SetArea(18, 245, 621, 443, bclr);
  const Rect r = ClearedRect();
  EXPECT_EQ(r.x1, 18);
  EXPECT_EQ(r.y1, 245);
  EXPECT_EQ(r.x2, 621);
  EXPECT_EQ(r.y2, 443);
  EXPECT_EQ(CountColour(0), 604 * 199);
}

TEST_F(ScreenTest, InpMesCentresAndBoxesTheMessage) {
  PaintScreen(0);
  lchr = 33;
  // Column 0 asks for centring: 38 characters leave 42 columns, half of them in front, so the text
  // starts at column 22.
  InpMes(12, 0, "Enter Function Code - ESC To Terminate");
  EXPECT_EQ(lchr, 33) << "lchr is put back";
  EXPECT_EQ(Row(12, 22, 38), "Enter Function Code - ESC To Terminate");
  EXPECT_FALSE(Present(12, 21));
  EXPECT_FALSE(Present(12, 60));
  EXPECT_EQ(Colour(12, 22), htclr);
  // The outline from (166, 176) to (472, 190) in hwin.
  for (int x = 166; x <= 472; x++) {
    ASSERT_EQ(Pixel(x, 176), hwin) << x;
    ASSERT_EQ(Pixel(x, 190), hwin) << x;
  }
  for (int y = 176; y <= 190; y++) {
    ASSERT_EQ(Pixel(166, y), hwin) << y;
    ASSERT_EQ(Pixel(472, y), hwin) << y;
  }
  EXPECT_NE(Pixel(165, 183), hwin);
  EXPECT_NE(Pixel(473, 183), hwin);
  EXPECT_NE(Pixel(300, 175), hwin);
  EXPECT_NE(Pixel(300, 191), hwin);

  InpMes(29, 10, "Hi");  // a given column is kept
  EXPECT_EQ(Row(29, 10, 2), "Hi");
}

TEST_F(ScreenTest, InpMesWritesMoreThanWritStringsLimit) {
  const std::string long_prompt(60, 'P');
  InpMes(12, 0, long_prompt.c_str());
  EXPECT_EQ(Row(12, 11, 60), long_prompt);
}

TEST_F(ScreenTest, ModeColumnsPageAndCursor) {
  short cols = 0;
  EXPECT_EQ(getMode(&cols), 18);
  EXPECT_EQ(cols, 80);
  EXPECT_EQ(getPage(), 0);
  // gotoxy takes column then row, counted from 0; the graphics library reports the same place as
  // row 5 and column 8, counted from 1.
  gotoxy(7, 4, 0);
  short c, r;
  getxy(&c, &r, 0);
  EXPECT_EQ(c, 7);
  EXPECT_EQ(r, 4);
  const gfx::rccoord pos = gfx::_gettextposition();
  EXPECT_EQ(pos.row, 5);
  EXPECT_EQ(pos.col, 8);
}

TEST(ScreenFactors, SetFactorsDescribes640By480) {
  // Zeroing first shows that the values come from SetFactors and not from earlier set-up.
  r_p = c_p = o_width = 0;
  r_factor = c_p_factor = r_p_factor = 0;
  SetFactors();
  EXPECT_EQ(r_p, 16);
  EXPECT_EQ(c_p, 8);
  EXPECT_EQ(o_width, 8);
  EXPECT_EQ(r_factor, 1.0f);
  EXPECT_EQ(c_p_factor, 1.0f);
  EXPECT_EQ(r_p_factor, 1.0f);
}

}  // namespace

/*
 * Calls the video BIOS functions through their registers and checks the outcome in the returned
 * registers, the text buffer, the pixels and the text view. The helper bios takes AH, AL, BX, CX
 * and DX in that order and returns the registers afterwards. Positions are packed with the row in
 * the high byte and the column in the low one, and the page goes in BH. Tests that draw set a mode
 * first, since that clears the screen and homes the cursors they build on.
 */
#include <cstring>

#include "tests/platform/video/video_test_support.h"

namespace {

using videotest::bios;
using videotest::countPixels;
using videotest::countScreen;
using videotest::setCursor;
using videotest::viewRow;
using videotest::writeText;

class VideoBios : public videotest::VideoTest {};

TEST_F(VideoBios, MachineStartsInColourTextMode) {
  // Function 0Fh returns the mode in AL, the columns in AH and the page in BH; the test has set no
  // mode before it.
  dos::REGS out = bios(0x0F, 0);
  EXPECT_EQ(out.h.al, 3);
  EXPECT_EQ(out.h.ah, 80);
  EXPECT_EQ(out.h.bh, 0);
}

TEST_F(VideoBios, SetModeAcceptsTheThreeModesAndRefusesOthers) {
  struct Case {
    int mode;
    int expected;  // the mode read back after asking for it from mode 18
  };
  // 0x92 is 18 with the top bit set, which on a PC asks to keep the screen contents; here it is
  // refused like the unknown modes.
  const Case cases[] = {{18, 18}, {2, 2},   {3, 3},   {0, 18},    {1, 18},  {4, 18},
                        {13, 18}, {16, 18}, {19, 18}, {0x92, 18}, {255, 18}};
  for (const Case& c : cases) {
    bios(0x00, 18);
    video().frame[5][5] = 9;
    bios(0x00, static_cast<unsigned char>(c.mode));
    dos::REGS out = bios(0x0F, 0);
    EXPECT_EQ(out.h.al, c.expected) << "mode " << c.mode;
    EXPECT_EQ(out.h.ah, 80) << "mode " << c.mode;
    // A refused mode leaves the screen as it was.
    EXPECT_EQ(video().frame[5][5], c.expected == c.mode ? 0 : 9) << "mode " << c.mode;
  }
}

TEST_F(VideoBios, SetModeClearsScreenViewTextAndPaletteAndHomesCursors) {
  bios(0x00, 18);
  writeText(3, 4, "AB", 14);
  video().palette[3] = 0x010203;
  setCursor(7, 9, 0);
  setCursor(2, 1, 5);
  bios(0x00, 18);
  EXPECT_EQ(countScreen(video(), 0), kv::kScreenWidth * kv::kScreenHeight);
  EXPECT_EQ(viewRow(video(), 3, 4, 2), "..");
  // Blue, green and red from the high byte down, six bits each: 0x2A is two thirds of full
  // intensity.
  EXPECT_EQ(video().palette[3], 0x2A2A00u);  // cyan again
  EXPECT_EQ(bios(0x03, 0, 0 << 8).x.dx, 0);
  EXPECT_EQ(bios(0x03, 0, 5 << 8).x.dx, 0);

  bios(0x00, 3);
  setCursor(1, 1);
  bios(0x09, 'Q', 0x1F, 1);
  bios(0x00, 3);
  // 0x0720 is a space in attribute 7: the character is the low byte, the attribute the high one.
  EXPECT_EQ(video().text[1][1], 0x0720);
}

TEST_F(VideoBios, CursorIsKeptPerPageAndReadWithItsShape) {
  bios(0x00, 18);
  setCursor(11, 21, 0);
  setCursor(4, 70, 3);
  dos::REGS page0 = bios(0x03, 0, 0 << 8);
  dos::REGS page3 = bios(0x03, 0, 3 << 8);
  EXPECT_EQ(page0.h.dh, 11);
  EXPECT_EQ(page0.h.dl, 21);
  EXPECT_EQ(page3.h.dh, 4);
  EXPECT_EQ(page3.h.dl, 70);
  EXPECT_EQ(page0.x.cx, 0x0607);

  bios(0x01, 0, 0, 0x0D0E);
  EXPECT_EQ(bios(0x03, 0).x.cx, 0x0D0E);
  EXPECT_TRUE(video().cursorVisible);
  bios(0x01, 0, 0, 0x2000);
  EXPECT_FALSE(video().cursorVisible);
}

TEST_F(VideoBios, CursorOutsideTheGridIsHeldAtItsEdge) {
  bios(0x00, 18);
  setCursor(40, 100);
  dos::REGS out = bios(0x03, 0);
  // Mode 18 has 30 rows, so 40 becomes 29; mode 3 has 25, so 27 becomes 24.
  EXPECT_EQ(out.h.dh, 29);
  EXPECT_EQ(out.h.dl, 79);
  bios(0x00, 3);
  setCursor(27, 3);
  EXPECT_EQ(bios(0x03, 0).h.dh, 24);
}

TEST_F(VideoBios, WriteCharacterDrawsTheGlyphInkAndClearsTheRestOfTheCell) {
  bios(0x00, 18);
  // Leftovers in the cell must not show through the glyph.
  kv::fillPixels(video(), {16, 32, 23, 47}, 5, kv::TextViewEffect::leaves);
  setCursor(2, 2);
  bios(0x09, 'A', 0x1E, 1);  // colour is the low four bits
  const std::uint8_t* glyph = kv::glyphRows('A');
  for (int line = 0; line < 16; ++line) {
    for (int x = 0; x < 8; ++x) {
      // The cell at 2,2 covers x 16 to 23 and y 32 to 47. A glyph row's high bit is its leftmost
      // pixel, and a clear bit must paint 0 over the leftover 5.
      int expected = (glyph[line] & (0x80 >> x)) ? 14 : 0;
      ASSERT_EQ(video().frame[32 + line][16 + x], expected) << line << "," << x;
    }
  }
  EXPECT_EQ(bios(0x03, 0).x.dx, 0x0202);  // the cursor stays put
  kv::TextViewCell cell = kv::viewCell(video(), 2, 2);
  EXPECT_TRUE(cell.present);
  EXPECT_EQ(cell.character, 'A');
  EXPECT_EQ(cell.colour, 14);
}

TEST_F(VideoBios, WriteCharacterRepeatsAcrossRowsAndStopsAtTheEndOfTheGrid) {
  bios(0x00, 18);
  setCursor(0, 78);
  bios(0x09, '*', 10, 4);
  // In graphics mode viewRow gives a dot for a cell without text; an empty cell in a text mode
  // comes out as a space.
  EXPECT_EQ(viewRow(video(), 0, 77, 3), ".**");
  EXPECT_EQ(viewRow(video(), 1, 0, 3), "**.");
  // Still row 0, column 78: writing with a repeat count does not move the cursor.
  EXPECT_EQ(bios(0x03, 0).x.dx, 0x004E);

  setCursor(29, 79);
  bios(0x09, '#', 10, 500);  // must not run past the screen
  EXPECT_EQ(viewRow(video(), 29, 78, 2), ".#");
  // One # fits in the last cell; the other 499 are dropped, not wrapped to the top.
  EXPECT_EQ(viewRow(video(), 0, 0, 1), ".");
}

TEST_F(VideoBios, WriteCharacterInTextModeFillsTheTextBuffer) {
  for (int mode : {2, 3}) {
    bios(0x00, static_cast<unsigned char>(mode));
    setCursor(24, 78);
    bios(0x09, 'Z', 0x4E, 3);
    EXPECT_EQ(video().text[24][78], 'Z' | 0x4E << 8) << mode;
    EXPECT_EQ(video().text[24][79], 'Z' | 0x4E << 8) << mode;
    EXPECT_EQ(viewRow(video(), 24, 76, 4), "  ZZ") << mode;
    // The view gives the foreground, the low four bits of 0x4E.
    EXPECT_EQ(kv::viewCell(video(), 24, 79).colour, 0xE) << mode;
  }
}

TEST_F(VideoBios, TeletypeAdvancesWrapsAndHandlesControlCodes) {
  bios(0x00, 18);
  setCursor(5, 78);
  bios(0x0E, 'x', 12);
  bios(0x0E, 'y', 12);  // fills the last column, wraps to the next row
  EXPECT_EQ(bios(0x03, 0).x.dx, 0x0600);
  bios(0x0E, 'z', 9);
  EXPECT_EQ(viewRow(video(), 5, 78, 2), "xy");
  EXPECT_EQ(viewRow(video(), 6, 0, 2), "z.");
  EXPECT_EQ(kv::viewCell(video(), 6, 0).colour, 9);

  struct Case {
    unsigned char code;
    unsigned short before;
    unsigned short after;
  };
  // 0x0A14 is row 10, column 20. A line feed keeps the column, a backspace stops at column 0 and
  // the bell moves nothing.
  const Case cases[] = {
      {'\r', 0x0A14, 0x0A00}, {'\n', 0x0A14, 0x0B14}, {'\b', 0x0A14, 0x0A13},
      {'\b', 0x0A00, 0x0A00}, {'\a', 0x0A14, 0x0A14},
  };
  for (const Case& c : cases) {
    setCursor(c.before >> 8, c.before & 0xFF);
    bios(0x0E, c.code, 15);
    EXPECT_EQ(bios(0x03, 0).x.dx, c.after) << int(c.code);
  }
  EXPECT_EQ(viewRow(video(), 10), std::string(80, '.'));  // nothing drawn for them
}

TEST_F(VideoBios, TeletypeScrollsTheGraphicsGridAtTheBottom) {
  bios(0x00, 18);
  writeText(29, 0, "last", 14);
  writeText(0, 0, "top", 14);
  setCursor(29, 10);
  bios(0x0E, '\n', 14);
  EXPECT_EQ(bios(0x03, 0).x.dx, 0x1D0A);
  EXPECT_EQ(viewRow(video(), 28, 0, 4), "last");
  EXPECT_EQ(viewRow(video(), 29, 0, 4), "....");
  // Both words are in colour 14, so the equal pixel counts below also show that this one left no
  // ink behind.
  EXPECT_EQ(viewRow(video(), 0, 0, 3), "...");
  // The pixels moved with the view: the glyph row now sits one cell higher.
  EXPECT_EQ(countPixels(video(), {0, 28 * 16, 31, 28 * 16 + 15}, 14),
            countPixels(video(), {0, 0, 639, 479}, 14));
  EXPECT_EQ(countPixels(video(), {0, 29 * 16, 639, 479}, 0), 640 * 16);
}

TEST_F(VideoBios, TeletypeInTextModeKeepsTheAttributeAndScrolls) {
  bios(0x00, 3);
  video().text[24][79] = ' ' | 0x1F << 8;
  setCursor(24, 79);
  // Colour 4 goes unused in a text mode. Filling the last cell of the last row is what forces the
  // scroll.
  bios(0x0E, 'K', 0x04);
  // The character took the cell's attribute, then the screen moved up a row.
  EXPECT_EQ(video().text[23][79], 'K' | 0x1F << 8);
  EXPECT_EQ(video().text[24][0], 0x0720);
  EXPECT_EQ(bios(0x03, 0).x.dx, 0x1800);
}

TEST_F(VideoBios, WritesToAPageNotShownLeaveTheScreenAlone) {
  bios(0x00, 3);
  setCursor(0, 0, 2);
  // The page sits in BH, above the attribute in BL. Function 09h leaves the cursor where it is, so
  // the column 1 read at the end comes from the teletype call.
  bios(0x09, 'P', 0x07 | 2 << 8, 1);
  bios(0x0E, 'Q', 2 << 8);
  EXPECT_EQ(viewRow(video(), 0, 0, 2), "  ");
  EXPECT_EQ(bios(0x03, 0, 2 << 8).x.dx, 0x0001);  // its cursor still moves
}

TEST_F(VideoBios, ScrollWindowUpDownAndClear) {
  bios(0x00, 3);
  for (int row = 0; row < 5; ++row) {
    setCursor(row, 0);
    bios(0x09, static_cast<unsigned char>('a' + row), 0x07, 5);
  }
  // Up one line in rows 1-3, columns 1-3, blanks in attribute 1Eh.
  bios(0x06, 1, 0x1E << 8, 0x0101, 0x0303);
  // CX held the top left and DX the bottom right corner, both inclusive. Row 1 takes the c's of
  // row 2 between its own outer b's, and row 3 is left blank inside.
  EXPECT_EQ(viewRow(video(), 1, 0, 5), "bcccb");
  EXPECT_EQ(viewRow(video(), 3, 0, 5), "d   d");
  EXPECT_EQ(video().text[3][2], ' ' | 0x1E << 8);
  // Down two in rows 0 to 4: row 0 lands on row 2, and row 2, by now cdddc, lands on row 4.
  bios(0x07, 2, 0x07 << 8, 0x0000, 0x0404);
  EXPECT_EQ(viewRow(video(), 0, 0, 5), "     ");
  EXPECT_EQ(viewRow(video(), 2, 0, 5), "aaaaa");
  EXPECT_EQ(viewRow(video(), 4, 0, 5), "cdddc");
  bios(0x06, 0, 0x07 << 8, 0x0000, 0x184F);  // 0 lines: clear the window
  EXPECT_EQ(viewRow(video(), 0), std::string(80, ' '));

  bios(0x00, 18);
  writeText(10, 10, "ab", 14);
  writeText(11, 10, "cd", 14);
  bios(0x06, 1, 3 << 8, 0x0A0A, 0x0B0B);
  EXPECT_EQ(viewRow(video(), 10, 10, 2), "cd");
  EXPECT_EQ(viewRow(video(), 11, 10, 2), "..");
  // In graphics mode the freed cells are filled with the colour from BH. Columns 10 and 11 of row
  // 11 are x 80 to 95, y 176 to 191.
  EXPECT_EQ(countPixels(video(), {80, 176, 95, 191}, 3), 16 * 16);
}

TEST_F(VideoBios, ReadCharacterAtTheCursor) {
  bios(0x00, 3);
  setCursor(3, 3);
  bios(0x09, 'R', 0x2B, 1);
  EXPECT_EQ(bios(0x08, 0).x.ax, 'R' | 0x2B << 8);
  bios(0x00, 18);
  writeText(3, 3, "S", 13);
  setCursor(3, 3);
  EXPECT_EQ(bios(0x08, 0).x.ax, 'S' | 13 << 8);
  setCursor(3, 4);
  // No text was written in this graphics cell, so character and colour both read 0.
  EXPECT_EQ(bios(0x08, 0).x.ax, 0);
}

TEST_F(VideoBios, UnservedFunctionLeavesTheRegisters) {
  dos::REGS out = bios(0x55, 0x12, 0x3456, 0x789A, 0xBCDE);
  EXPECT_EQ(out.x.ax, 0x5512);
  EXPECT_EQ(out.x.bx, 0x3456);
  EXPECT_EQ(out.x.cx, 0x789A);
  EXPECT_EQ(out.x.dx, 0xBCDE);
}

}  // namespace

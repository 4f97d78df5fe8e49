/*
 * Calls the library functions in gfx and compares what they return with what they leave in the
 * machine's video memory: mode, palette, frame pixels, cursor and text. The fixture resets the
 * machine and enters mode 18 before each test, so drawing starts with colour 15 and the whole
 * screen as viewport. Colour, viewport and palette carry over from call to call within a test, so
 * the screen is cleared between counts that must not see earlier drawing.
 */
#include "tests/platform/video/video_test_support.h"

namespace {

using videotest::bios;
using videotest::countPixels;
using videotest::countScreen;
using videotest::viewRow;
using videotest::writeText;

class Graphics : public videotest::VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    // A fatal failure here keeps the test body from running, since pixel checks mean nothing
    // outside the graphics mode. 30 is the number of text rows.
    ASSERT_EQ(gfx::_setvideomode(gfx::_VRES16COLOR), 30);
  }
};

TEST_F(Graphics, SetVideoModeReportsRowsOrRefuses) {
  struct Case {
    short mode;
    short result;
    int modeAfter;
  };
  const Case cases[] = {
      {gfx::_TEXTC80, 25, 3},     {gfx::_TEXTBW80, 25, 2},    {gfx::_VRES16COLOR, 30, 18},
      {gfx::_ERESCOLOR, 0, 18},   {gfx::_HRES16COLOR, 0, 18}, {gfx::_MRES256COLOR, 0, 18},
      {gfx::_MRES16COLOR, 0, 18}, {gfx::_MRES4COLOR, 0, 18},  {7, 0, 18},
  };
  for (const Case& c : cases) {
    // Back to mode 18 before each case, so that a refused mode, which returns 0, must leave 18
    // behind and not whatever the case before it set.
    gfx::_setvideomode(gfx::_VRES16COLOR);
    EXPECT_EQ(gfx::_setvideomode(c.mode), c.result) << c.mode;
    EXPECT_EQ(video().mode, c.modeAfter) << c.mode;
  }
}

TEST_F(Graphics, DefaultModeRestoresTheModeFoundAtProcessStart) {
  // This process started on a fresh machine, in colour text.
  EXPECT_EQ(gfx::_setvideomode(gfx::_DEFAULTMODE), 25);
  EXPECT_EQ(video().mode, 3);
  // A program started while the screen is in mode 18 goes back to 18.
  gfx::_setvideomode(gfx::_VRES16COLOR);
  kv::startVideoProcess();
  // Mode 2 in between makes the next check count: 30 rows and mode 18 can then come only from the
  // restore.
  gfx::_setvideomode(gfx::_TEXTBW80);
  EXPECT_EQ(gfx::_setvideomode(gfx::_DEFAULTMODE), 30);
  EXPECT_EQ(video().mode, 18);
}

TEST_F(Graphics, DefaultPaletteIsTheStandardSixteenColours) {
  // Red is in the low byte, green in the middle and blue in the high one, six bits each. Entry 6,
  // 0x00152A, has half as much green as red, which makes it brown where entry 14 is yellow.
  const long expected[16] = {0x000000, 0x2A0000, 0x002A00, 0x2A2A00, 0x00002A, 0x2A002A,
                             0x00152A, 0x2A2A2A, 0x151515, 0x3F1515, 0x153F15, 0x3F3F15,
                             0x15153F, 0x3F153F, 0x153F3F, 0x3F3F3F};
  for (int index = 0; index < 16; ++index) {
    EXPECT_EQ(video().palette[index], expected[index]) << index;
  }
}

TEST_F(Graphics, RemapPaletteReturnsThePreviousColour) {
  // Each call returns what the entry held before it: first the default of entry 11, then the value
  // the first call stored.
  EXPECT_EQ(gfx::_remappalette(11, 0x3F0000), 0x3F3F15);
  EXPECT_EQ(gfx::_remappalette(11, 0x000001), 0x3F0000);
  EXPECT_EQ(video().palette[11], 0x000001u);
  // Intensities are six bits, as the adapter's registers hold them.
  gfx::_remappalette(2, 0xFFFFFF);
  EXPECT_EQ(video().palette[2], 0x3F3F3Fu);
  // Only indexes 0 to 15 exist; others give -1.
  EXPECT_EQ(gfx::_remappalette(16, 0), -1);
  EXPECT_EQ(gfx::_remappalette(-1, 0), -1);

  // The background colour is palette entry 0, so setting it returns and replaces that entry.
  EXPECT_EQ(gfx::_setbkcolor(0x2A0000), 0);
  EXPECT_EQ(video().palette[0], 0x2A0000u);
  EXPECT_EQ(gfx::_setbkcolor(0), 0x2A0000);

  // No pixel of the frame changes with the palette, so the generation has to move for readers that
  // compare it with the one they last saw.
  std::uint32_t generation = video().generation;
  gfx::_remappalette(4, 0x10);
  EXPECT_NE(video().generation, generation);
}

TEST_F(Graphics, SetColorReturnsThePreviousAndRefusesBadIndexes) {
  EXPECT_EQ(gfx::_setcolor(4), 15);
  EXPECT_EQ(gfx::_getcolor(), 4);
  // A refused index returns -1 and leaves colour 4 current, as the last check shows.
  EXPECT_EQ(gfx::_setcolor(16), -1);
  EXPECT_EQ(gfx::_setcolor(-2), -1);
  EXPECT_EQ(gfx::_getcolor(), 4);
}

TEST_F(Graphics, RectanglesArePixelExactWithInclusiveCorners) {
  struct Case {
    short control;
    short x1, y1, x2, y2;
    int expectedPixels;
  };
  // Both corners belong to the shape: x 10 to 13 and y 20 to 22 give 4 * 3 pixels. A border counts
  // its corners once, so 6 by 6 is two rows of 6 and two sides of 4. One pixel wide, its two sides
  // fall together and leave 6.
  const Case cases[] = {
      {gfx::_GFILLINTERIOR, 10, 20, 13, 22, 4 * 3},
      {gfx::_GFILLINTERIOR, 13, 22, 10, 20, 4 * 3},  // corners in any order
      {gfx::_GFILLINTERIOR, 50, 60, 50, 60, 1},
      {gfx::_GBORDER, 10, 20, 15, 25, 6 * 2 + 4 * 2},
      {gfx::_GBORDER, 10, 20, 10, 25, 6},
      {gfx::_GBORDER, 0, 0, 639, 479, 640 * 2 + 478 * 2},
  };
  for (const Case& c : cases) {
    gfx::_clearscreen(gfx::_GCLEARSCREEN);
    gfx::_setcolor(6);
    EXPECT_EQ(gfx::_rectangle(c.control, c.x1, c.y1, c.x2, c.y2), 1);
    EXPECT_EQ(countScreen(video(), 6), c.expectedPixels) << c.x1 << "," << c.y1;
    // countPixels needs ordered corners; with the swapped ones of the second case its loops would
    // never run.
    kv::PixelRect box{std::min(c.x1, c.x2), std::min(c.y1, c.y2), std::max(c.x1, c.x2),
                      std::max(c.y1, c.y2)};
    // The same count inside the box as on the whole screen means that nothing was drawn outside
    // it.
    EXPECT_EQ(countPixels(video(), box, 6), c.expectedPixels) << "outside its corners";
  }
  gfx::_clearscreen(gfx::_GCLEARSCREEN);
  gfx::_rectangle(gfx::_GBORDER, 10, 20, 15, 25);
  EXPECT_EQ(countPixels(video(), {11, 21, 14, 24}, 0), 16);  // the interior stays
  EXPECT_EQ(video().frame[20][10], 6);
  EXPECT_EQ(video().frame[25][15], 6);
  EXPECT_EQ(gfx::_rectangle(7, 0, 0, 5, 5), 0);
}

TEST_F(Graphics, ViewportClipsAndMovesTheOrigin) {
  gfx::_setcolor(9);
  gfx::_setviewport(100, 50, 199, 149);
  gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 0, 0);
  EXPECT_EQ(video().frame[50][100], 9);
  EXPECT_EQ(countScreen(video(), 9), 1);

  gfx::_clearscreen(gfx::_GCLEARSCREEN);
  // Relative to the viewport, x is cut to 0 to 20 and y to 0 to 99, which leaves 21 columns of 100
  // rows from screen pixel (100, 50).
  gfx::_rectangle(gfx::_GFILLINTERIOR, -10, -10, 20, 500);
  EXPECT_EQ(countPixels(video(), {100, 50, 120, 149}, 9), 21 * 100);
  EXPECT_EQ(countScreen(video(), 9), 21 * 100);

  gfx::_clearscreen(gfx::_GCLEARSCREEN);
  // The upper left corner lands on screen pixel (190, 140). The viewport ends at 199 and 149, so
  // 10 pixels of each side remain and share the corner.
  gfx::_rectangle(gfx::_GBORDER, 90, 90, 120, 120);  // only its top and left are inside
  EXPECT_EQ(countScreen(video(), 9), 10 + 10 - 1);
  EXPECT_EQ(video().frame[140][190], 9);
  EXPECT_EQ(gfx::_rectangle(gfx::_GBORDER, 200, 200, 300, 300), 0);  // all outside

  // Corners in any order; the origin is the upper left.
  gfx::_setviewport(299, 249, 200, 200);
  gfx::_clearscreen(gfx::_GCLEARSCREEN);
  gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 1, 1);
  EXPECT_EQ(countPixels(video(), {200, 200, 201, 201}, 9), 4);

  gfx::_setviewport(0, 0, 639, 479);
  gfx::_clearscreen(gfx::_GCLEARSCREEN);
  gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 639, 479);
  EXPECT_EQ(countScreen(video(), 9), 640 * 480);
}

TEST_F(Graphics, ViewportPartlyOffTheScreenClipsAtTheScreen) {
  // The clear of a field starting in column 1 begins two pixels left of the screen.
  gfx::_setcolor(3);
  gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 639, 479);
  // Of x -2 to 520 only 0 to 520 is on the screen: 521 columns, by the 15 rows 176 to 190.
  gfx::_setviewport(-2, 176, 520, 190);
  gfx::_clearscreen(gfx::_GVIEWPORT);
  EXPECT_EQ(countPixels(video(), {0, 176, 520, 190}, 0), 521 * 15);
  EXPECT_EQ(countScreen(video(), 0), 521 * 15);
  gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 0, 0);  // the origin is off the screen
  EXPECT_EQ(countScreen(video(), 0), 521 * 15);
  // The origin stays at -2 although the clear was cut at 0, so x 2 in the viewport is screen
  // column 0.
  gfx::_rectangle(gfx::_GFILLINTERIOR, 2, 0, 2, 0);
  EXPECT_EQ(video().frame[176][0], 3);
}

TEST_F(Graphics, ClearScreenAndClearViewportFillWithIndexZero) {
  gfx::_setcolor(12);
  gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 639, 479);
  gfx::_setviewport(18, 245, 621, 443);
  gfx::_clearscreen(gfx::_GVIEWPORT);
  // Inclusive again: 621 - 18 + 1 is 604 columns, 443 - 245 + 1 is 199 rows.
  EXPECT_EQ(countPixels(video(), {18, 245, 621, 443}, 0), 604 * 199);
  EXPECT_EQ(countScreen(video(), 12), 640 * 480 - 604 * 199);
  gfx::_clearscreen(gfx::_GWINDOW);
  EXPECT_EQ(countScreen(video(), 12), 640 * 480 - 604 * 199);
  gfx::_clearscreen(gfx::_GCLEARSCREEN);  // the whole screen, whatever the viewport
  EXPECT_EQ(countScreen(video(), 0), 640 * 480);
}

TEST_F(Graphics, TextPositionMovesTheBiosCursorOfTheActivePage) {
  gfx::rccoord previous = gfx::_settextposition(12, 22);
  EXPECT_EQ(previous.row, 1);
  EXPECT_EQ(previous.col, 1);
  // The library counts rows and columns from 1, the BIOS from 0, so (12, 22) is read back as 11
  // and 21.
  dos::REGS out = bios(0x03, 0, 0);
  EXPECT_EQ(out.h.dh, 11);
  EXPECT_EQ(out.h.dl, 21);
  gfx::rccoord now = gfx::_gettextposition();
  EXPECT_EQ(now.row, 12);
  EXPECT_EQ(now.col, 22);
  // Positions off the screen are brought to its nearest edge: row 99 becomes 30, column 0 becomes
  // 1.
  gfx::_settextposition(99, 0);
  now = gfx::_gettextposition();
  EXPECT_EQ(now.row, 30);
  EXPECT_EQ(now.col, 1);
}

TEST_F(Graphics, TextCursorShapeColourAndDisplay) {
  EXPECT_EQ(gfx::_gettextcursor(), 0x0607);
  EXPECT_EQ(gfx::_settextcursor(0x0D0E), 0x0607);
  EXPECT_EQ(gfx::_gettextcursor(), 0x0D0E);
  EXPECT_EQ(bios(0x03, 0).x.cx, 0x0D0E);
  // Like the shape and the colour, the display state is returned as it was before the call.
  EXPECT_EQ(gfx::_displaycursor(gfx::_GCURSOROFF), gfx::_GCURSORON);
  EXPECT_FALSE(video().cursorVisible);
  EXPECT_EQ(gfx::_displaycursor(gfx::_GCURSORON), gfx::_GCURSOROFF);
  EXPECT_TRUE(video().cursorVisible);
  EXPECT_EQ(gfx::_settextcolor(14), 15);
  EXPECT_EQ(gfx::_settextcolor(11), 14);
  EXPECT_EQ(video().cursorColour, 11);
}

TEST_F(Graphics, ModeChangeResetsTheLibraryDrawingState) {
  gfx::_setcolor(3);
  gfx::_setviewport(10, 10, 20, 20);
  gfx::_setvideomode(gfx::_VRES16COLOR);
  EXPECT_EQ(gfx::_getcolor(), 15);
  // One fill checks both resets: it covers the screen only if the 11 by 11 viewport is gone, and
  // counts as 15 only if colour 3 is.
  gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 639, 479);
  EXPECT_EQ(countScreen(video(), 15), 640 * 480);
}

TEST_F(Graphics, TextModesClearTheTextBufferAndDrawNoRectangles) {
  gfx::_setvideomode(gfx::_TEXTC80);
  writeText(3, 3, "abc", 0x1E);
  EXPECT_EQ(gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 100, 100), 0);
  EXPECT_EQ(viewRow(video(), 3, 3, 3), "abc");
  gfx::_clearscreen(gfx::_GCLEARSCREEN);
  EXPECT_EQ(viewRow(video(), 3, 3, 3), "   ");
  // A cleared cell is a space, 0x20, with attribute 7 in the high byte; the 0x1E written before is
  // gone too.
  EXPECT_EQ(video().text[3][3], 0x0720);
}

}  // namespace

/*
 * Draws the main screen with Set_Help_Screen and checks the picture itself: single pixels for the
 * frame and boxes, text cells for the labels, and the palette entry for the background. The
 * machine is started before a test, and the drawing reads shared globals such as bclr, so these
 * are set first and the screen is drawn after. One test draws twice and compares whole frames,
 * which catches a drawing that depends on what was there before.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "func/screen/screen.h"
#include "func/state.h"
#include "tests/support/test_machine.h"

namespace {

class MainScreenTest : public test::MachineTest {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(MainScreenTest, FrameBoxesAndBackground) {
  Set_Help_Screen();
  EXPECT_EQ(Video().palette[0], 0u);
  // The 10-pixel frame in border_clr around the bclr interior.
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(Pixel(i, 240), 7);
    EXPECT_EQ(Pixel(639 - i, 240), 7);
    EXPECT_EQ(Pixel(320, i), 7);
    EXPECT_EQ(Pixel(320, 479 - i), 7);
  }
  EXPECT_EQ(Pixel(10, 240), 0);
  EXPECT_EQ(Pixel(629, 240), 0);
  EXPECT_EQ(Pixel(320, 10), 0);
  EXPECT_EQ(Pixel(320, 469), 0);

  struct Box {
    int x1, y1, x2, y2;
  };
  // The outline is one pixel wide: the pixels on both sides of the left edge must be background.
  // ASSERT stops at the first wrong pixel instead of reporting hundreds.
  for (const Box& b : {Box{15, 15, 624, 222}, Box{15, 242, 624, 446}}) {
    for (int x = b.x1; x <= b.x2; x++) {
      ASSERT_EQ(Pixel(x, b.y1), 11) << x;
      ASSERT_EQ(Pixel(x, b.y2), 11) << x;
    }
    for (int y = b.y1; y <= b.y2; y++) {
      ASSERT_EQ(Pixel(b.x1, y), 11) << y;
      ASSERT_EQ(Pixel(b.x2, y), 11) << y;
    }
    EXPECT_EQ(Pixel(b.x1 - 1, (b.y1 + b.y2) / 2), 0);
    EXPECT_EQ(Pixel(b.x1 + 1, (b.y1 + b.y2) / 2), 0);
  }
}

TEST_F(MainScreenTest, LabelsAtTheirPositionsInTheirColours) {
  Set_Help_Screen();
  struct Label {
    int row, col, colour;
    std::string text;
  };
  const Label labels[] = {
      {3, 34, 15, "Vandrel"},
      {3, 68, 11, "Function"},
      {4, 68, 14, "0=Backup"},
      {5, 4, 10, "From Drive Designation:"},
      {5, 68, 14, "1=Restore"},
      {6, 4, 10, "From Directory Name:"},
      {6, 68, 14, "2=Copy"},
      {7, 4, 14, "From File Name:"},
      {7, 68, 14, "3=Xcopy"},
      {8, 4, 10, "To Drive Designation:"},
      {8, 68, 14, "4=File Dir"},
      {9, 4, 10, "To Directory Name:"},
      {9, 68, 14, "5=DiskCopy"},
      {10, 4, 14, "To File Name:"},
      {10, 68, 14, "6=Erase"},
      {11, 68, 14, "7=Create"},
      {12, 68, 14, "8=Resize"},
      {13, 68, 14, "9=Tree"},
      {15, 3, 15, "Current Directory:"},
      {15, 68, 15, "Found:"},
  };
  for (const Label& l : labels) {
    EXPECT_EQ(Row(l.row, l.col, static_cast<int>(l.text.size())), l.text);
    for (size_t i = 0; i < l.text.size(); i++) {
      EXPECT_EQ(Colour(l.row, l.col + static_cast<int>(i)), l.colour) << l.text;
    }
    // An empty cell to the left proves that the label starts at its column and not earlier.
    EXPECT_FALSE(Present(l.row, l.col - 1)) << l.text;
  }
}

TEST_F(MainScreenTest, DrawingTwiceGivesTheSamePicture) {
  Set_Help_Screen();
  // The frame holds one byte a pixel, 640 * 480 of them, copied because the next drawing
  // overwrites it.
  std::vector<std::uint8_t> first(&Video().frame[0][0], &Video().frame[0][0] + 640 * 480);
  // Leave something behind that the next drawing must remove.
  InpMes(12, 0, "Enter Function Code - ESC To Terminate");
  String_Show("C:\\LEFTOVER", 20, 20, 10, 14, page);
  Set_Help_Screen();
  EXPECT_EQ(std::memcmp(first.data(), &Video().frame[0][0], first.size()), 0);
  EXPECT_EQ(Row(20, 10, 11), std::string(11, ' '));
}

TEST_F(MainScreenTest, BackgroundColourFollowsBclr) {
  struct Case {
    short bclr;
    std::uint32_t colour;
  };
  // 1 to 8 have a colour of their own; 9 and -1 lie outside that range and give 0.
  const Case cases[] = {{1, 0x2A0000}, {2, 0x2A00},   {3, 0x2A2A00}, {4, 0x2A}, {5, 0x2A002A},
                        {6, 0x152A},   {7, 0x2A2A2A}, {8, 0x151515}, {9, 0},    {-1, 0}};
  for (const Case& c : cases) {
    bclr = c.bclr;
    Set_Help_Screen();
    EXPECT_EQ(Video().palette[0], c.colour) << c.bclr;
  }
}

}  // namespace

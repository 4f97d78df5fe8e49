/*
 * Checks when the text view, which remembers the character written in each cell, forgets one
 * because later drawing covered it. Text goes in through BIOS function 09h, clears and rectangles
 * are then drawn over it in mode 18, and viewCell or viewRow tells what is still known. Covered
 * ink adds up over successive drawings until half of it is gone, and writing the cell again starts
 * the count afresh.
 */
#include <cstring>
#include <vector>

#include "tests/platform/video/video_test_support.h"

namespace {

using videotest::viewRow;
using videotest::writeText;

class TextView : public videotest::VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    gfx::_setvideomode(gfx::_VRES16COLOR);
  }
};

enum class Draw { clear, fill, outline };

// Corners are inclusive screen pixels for all three kinds of drawing.
struct Operation {
  Draw draw;
  short x1, y1, x2, y2;
};

void apply(const Operation& operation) {
  if (operation.draw == Draw::clear) {
    gfx::_setviewport(operation.x1, operation.y1, operation.x2, operation.y2);
    gfx::_clearscreen(gfx::_GVIEWPORT);
    // Rectangles are placed relative to the viewport and clipped to it, so the whole screen must
    // be restored before the next operation.
    gfx::_setviewport(0, 0, 639, 479);
    return;
  }
  gfx::_setcolor(7);
  gfx::_rectangle(operation.draw == Draw::fill ? gfx::_GFILLINTERIOR : gfx::_GBORDER, operation.x1,
                  operation.y1, operation.x2, operation.y2);
}

// Cell (row 5, column 10) from 0 covers x 80-87, y 80-95.
struct Case {
  const char* name;
  unsigned char character;
  std::vector<Operation> operations;
  bool kept;
};

// With 26 ink pixels 'A' goes at 13: a clear from x 86 takes column 6 and the empty column 7, 9 in
// all, and it stays. Ink already covered is not counted twice, so repeating a clear changes
// nothing. A blank has no ink and is judged by its cell: 8 rows of 8 are 64 of 128 and forget it,
// 7 rows are 56 and do not.
TEST_F(TextView, LaterDrawingForgetsACharacterOnlyWhenHalfItsInkIsCovered) {
  // The font's 'A' has 26 ink pixels, 9 of them in pixel column 6 and none in
  // columns 0 and 7; the full block 0xDB is ink all over (128).
  const Case cases[] = {
      {"clear of the whole cell", 'A', {{Draw::clear, 80, 80, 87, 95}}, false},
      {"fill in another colour", 'A', {{Draw::fill, 70, 70, 100, 100}}, false},
      {"field clear starting in the next cell", 'A', {{Draw::clear, 86, 80, 300, 94}}, true},
      {"field clear ending at this cell", 'A', {{Draw::clear, 0, 80, 80, 94}}, true},
      {"field clear of this row", 'A', {{Draw::clear, 78, 80, 300, 94}}, false},
      {"box line across", 'A', {{Draw::outline, 70, 88, 100, 200}}, true},
      {"box sides through the ink", 'A', {{Draw::outline, 81, 60, 86, 120}}, true},
      {"one-pixel filled line", 'A', {{Draw::fill, 0, 88, 639, 88}}, true},
      {"two clears, each under half, together over",
       'A',
       {{Draw::clear, 80, 80, 87, 85}, {Draw::clear, 80, 86, 87, 87}},
       false},
      {"the same clear twice",
       'A',
       {{Draw::clear, 80, 80, 87, 85}, {Draw::clear, 80, 80, 87, 85}},
       true},
      {"exactly half the ink", 0xDB, {{Draw::clear, 80, 80, 87, 87}}, false},
      {"exactly half by columns", 0xDB, {{Draw::clear, 80, 80, 83, 95}}, false},
      {"one row short of half", 0xDB, {{Draw::clear, 80, 80, 87, 86}}, true},
      {"blank, box line across", ' ', {{Draw::outline, 60, 90, 100, 120}}, true},
      {"blank, half its cell cleared", ' ', {{Draw::clear, 80, 88, 87, 95}}, false},
      {"blank, under half cleared", ' ', {{Draw::clear, 80, 89, 87, 95}}, true},
      {"clear of the neighbouring cells only", 'A', {{Draw::clear, 0, 0, 79, 479}}, true},
  };
  for (const Case& c : cases) {
    // Forgets the character of the case before, and its wear with it.
    gfx::_clearscreen(gfx::_GCLEARSCREEN);
    writeText(5, 10, std::string(1, static_cast<char>(c.character)), 14);
    for (const Operation& operation : c.operations) {
      apply(operation);
    }
    kv::TextViewCell cell = kv::viewCell(video(), 5, 10);
    EXPECT_EQ(cell.present != 0, c.kept) << c.name;
    if (c.kept) {
      EXPECT_EQ(cell.character, c.character) << c.name;
      EXPECT_EQ(cell.colour, 14) << c.name;
    }
  }
}

// The two clears are those that together forget an 'A' in the table above; with a write between
// them their wear must not add up.
TEST_F(TextView, WritingAgainReplacesTheCharacterAndItsWear) {
  writeText(5, 10, "A", 14);
  apply({Draw::clear, 80, 80, 87, 85});  // wears 10 of 26 ink pixels
  writeText(5, 10, "B", 10);
  EXPECT_EQ(viewRow(video(), 5, 10, 1), "B");
  EXPECT_EQ(kv::viewCell(video(), 5, 10).colour, 10);
  apply({Draw::clear, 80, 86, 87, 87});  // on the new glyph this alone is not half
  EXPECT_EQ(viewRow(video(), 5, 10, 1), "B");
}

TEST_F(TextView, BoxedPromptKeepsItsTextAndTheFieldClearForgetsIt) {
  // A prompt centred on row 12 and boxed two pixels around it, then the
  // message line cleared from column 13 to 65.
  const std::string message = "Enter Function Code - ESC To Terminate";
  writeText(11, 21, message, 15);
  gfx::_setcolor(11);
  // The text fills x 168 to 471. The box's top and bottom lines cross its cells in one pixel row
  // each, and its sides fall in the neighbouring columns 20 and 59.
  gfx::_rectangle(gfx::_GBORDER, 166, 176, 472, 190);
  EXPECT_EQ(viewRow(video(), 11, 21, 38), message);
  EXPECT_EQ(viewRow(video(), 11, 20, 1), ".");

  writeText(11, 6, "X", 15);  // left of the cleared span, untouched
  // x 94 to 520 touches columns 11 to 65 and takes 15 of the 16 pixel rows of the prompt's cells,
  // enough to forget its letters and its spaces alike.
  apply({Draw::clear, 94, 176, 520, 190});
  EXPECT_EQ(viewRow(video(), 11, 11, 55), std::string(55, '.'));
  EXPECT_EQ(viewRow(video(), 11, 6, 1), "X");
}

TEST_F(TextView, ClearingTheWholeScreenForgetsEveryCell) {
  for (int row = 0; row < kv::kGridRows; ++row) {
    writeText(row, 0, std::string(80, 'w'), 3);
  }
  // A small viewport shows that _GCLEARSCREEN disregards it; a clear kept inside it would leave
  // nearly all the text known.
  gfx::_setviewport(10, 10, 20, 20);
  gfx::_clearscreen(gfx::_GCLEARSCREEN);
  for (int row = 0; row < kv::kGridRows; ++row) {
    ASSERT_EQ(viewRow(video(), row), std::string(80, '.')) << row;
  }
}

TEST_F(TextView, FilledBoxForgetsTheCellsItCoversAndOnlyThose) {
  writeText(16, 3, "0123456789", 14);
  gfx::_setcolor(7);
  // The whole of cells 5-7 and one pixel column of cell 8.
  gfx::_rectangle(gfx::_GFILLINTERIOR, 40, 256, 64, 271);
  // The text starts in column 3, so cells 5 to 7 held '2' to '4'. The '5' in column 8 loses at
  // most its first pixel column and stays.
  EXPECT_EQ(viewRow(video(), 16, 3, 10), "01...56789");
}

}  // namespace

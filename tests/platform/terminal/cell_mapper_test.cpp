/*
 * Draws known pictures into video memory and checks the grid of terminal cells that the mapper
 * makes of them. The picture tests draw on a Screen, list the cells they expect and let
 * expectCells compare; the first cell read runs the mapping, so drawing has to be finished by
 * then. A long random test compares incremental updates with mapping the whole screen, and the
 * others call the change tracking, pointer, palette and CP437 functions directly. Pixels and grid
 * indexes count from 0, Screen's text positions from 1, and a cell is 8 by 16 pixels.
 */
#include "platform/terminal/cell_mapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "platform/core/cp437.h"
#include "platform/video/screen.h"

namespace kv {
namespace {

constexpr int kBlack = 0, kRed = 4, kGrey = 7, kCyan = 11, kWhite = 15;

// Video memory drawn the way the graphics library and the BIOS draw it.
class Screen {
 public:
  // Zeroing leaves each pixel at index 0 and the whole palette black. Indexes not set here stay
  // black, so a test that needs another colour sets it first, as the text mode test does with 1
  // and 14.
  Screen() : video_(std::make_unique<VideoMemory>()) {
    std::memset(video_.get(), 0, sizeof(VideoMemory));
    video_->mode = 18;
    video_->palette[kRed] = 42;
    video_->palette[kGrey] = 0x2A2A2A;
    video_->palette[kCyan] = 0x3F3F15;
    video_->palette[kWhite] = 0x3F3F3F;
  }
  // Both corners are included and nothing is clipped, so they must lie within the frame. Only
  // pixels change: the text view and the generation stay as they are.
  void fill(int x1, int y1, int x2, int y2, int colour) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) video_->frame[y][x] = static_cast<std::uint8_t>(colour);
  }
  void outline(int x1, int y1, int x2, int y2, int colour) {
    fill(x1, y1, x2, y1, colour);
    fill(x1, y2, x2, y2, colour);
    fill(x1, y1, x1, y2, colour);
    fill(x2, y1, x2, y2, colour);
  }
  // Text at a text position (from 1), known to the text view; the glyph's
  // ink is left out, as the mapper shows the character itself.
  void text(int row, int column, const char* characters, int colour) {
    for (int i = 0; characters[i] != '\0'; ++i) {
      TextViewCell& cell = video_->view[row - 1][column - 1 + i];
      cell.character = static_cast<std::uint8_t>(characters[i]);
      cell.colour = static_cast<std::uint8_t>(colour);
      cell.present = 1;
    }
  }
  VideoMemory& video() { return *video_; }
  std::uint32_t rgb(int index) const { return paletteRgb(video_->palette[index]); }

  // The cell at text position (row, column), from 1.
  const ScreenCell& at(int row, int column) {
    // The mapping runs once, on the first look. Later calls do not see anything drawn after it,
    // and rows() stays 0 until a cell has been read.
    if (!mapped_) {
      rows_ = mapper_.map(*video_, grid_);
      mapped_ = true;
    }
    return grid_[row - 1][column - 1];
  }
  int rows() const { return rows_; }

 private:
  std::unique_ptr<VideoMemory> video_;
  CellMapper mapper_;
  ScreenGrid grid_{};
  bool mapped_ = false;
  int rows_ = 0;
};

struct Expected {
  int row, column;
  char32_t codepoint;
  int foreground;  // palette index; -1 when it does not matter (a blank)
  int background;
  std::uint8_t attributes;
};

void expectCells(Screen& screen, const std::vector<Expected>& cells) {
  for (const Expected& e : cells) {
    const ScreenCell& cell = screen.at(e.row, e.column);
    SCOPED_TRACE(::testing::Message() << "cell (" << e.row << ", " << e.column << ")");
    EXPECT_EQ(static_cast<std::uint32_t>(cell.codepoint), static_cast<std::uint32_t>(e.codepoint));
    if (e.foreground >= 0) {
      EXPECT_EQ(cell.foreground, screen.rgb(e.foreground));
    }
    EXPECT_EQ(cell.background, screen.rgb(e.background));
    EXPECT_EQ(cell.attributes, e.attributes);
  }
}

// The main screen: a 10-pixel frame, two outlined boxes, a title.
TEST(CellMapper, FrameBecomesBorderAndBoxesBecomeBoxDrawing) {
  Screen screen;
  screen.fill(0, 0, 639, 479, kGrey);
  // The grey left around this area is the frame. The cell at row 1, column 2 covers x 8 to 15 and
  // y 0 to 15, where 92 of 128 pixels stay grey, so the box corner in it gets a grey background;
  // one row down black prevails.
  screen.fill(10, 10, 629, 469, kBlack);
  screen.outline(15, 15, 624, 222, kCyan);
  screen.outline(15, 242, 624, 446, kCyan);
  screen.text(3, 34, "Vandrel", kWhite);
  expectCells(screen, {
                          {1, 1, U' ', -1, kGrey, 0},       {1, 2, U'┌', kCyan, kGrey, 0},
                          {1, 40, U'─', kCyan, kGrey, 0},   {1, 79, U'┐', kCyan, kGrey, 0},
                          {1, 80, U' ', -1, kGrey, 0},      {2, 1, U' ', -1, kGrey, 0},
                          {2, 2, U'│', kCyan, kBlack, 0},   {2, 79, U'│', kCyan, kBlack, 0},
                          {2, 80, U' ', -1, kGrey, 0},      {3, 34, U'V', kWhite, kBlack, 0},
                          {3, 40, U'l', kWhite, kBlack, 0}, {3, 41, U' ', -1, kBlack, 0},
                          {14, 2, U'└', kCyan, kBlack, 0},  {14, 40, U'─', kCyan, kBlack, 0},
                          {14, 79, U'┘', kCyan, kBlack, 0}, {15, 2, U' ', -1, kBlack, 0},
                          {16, 2, U'┌', kCyan, kBlack, 0},  {20, 79, U'│', kCyan, kBlack, 0},
                          {28, 2, U'└', kCyan, kBlack, 0},  {28, 79, U'┘', kCyan, kBlack, 0},
                          {29, 40, U' ', -1, kBlack, 0},    {30, 1, U' ', -1, kGrey, 0},
                          {30, 40, U' ', -1, kGrey, 0},
                      });
  EXPECT_EQ(screen.rows(), 30);
}

// A prompt boxed inside one text row: the text stays, over- and underlined,
// with a bar on each side.
TEST(CellMapper, BoxAroundTextKeepsTheText) {
  Screen screen;
  screen.text(12, 22, "Enter", kWhite);
  // The text covers x 168 to 207 and y 176 to 191. The sides at 166 and 208 fall in the cells next
  // to it, columns 21 and 27, while the top and bottom at 176 and 190 run through the text's own
  // cells and can show only as attributes.
  screen.outline(166, 176, 208, 190, kCyan);
  constexpr std::uint8_t kBoxed = kCellOverline | kCellUnderline;
  expectCells(screen, {
                          {12, 21, U'│', kCyan, kBlack, 0},
                          {12, 22, U'E', kWhite, kBlack, kBoxed},
                          {12, 26, U'r', kWhite, kBlack, kBoxed},
                          {12, 27, U'│', kCyan, kBlack, 0},
                          {11, 22, U' ', -1, kBlack, 0},
                          {13, 22, U' ', -1, kBlack, 0},
                          {12, 28, U' ', -1, kBlack, 0},
                      });
}

// A character's own thin strokes near the top or bottom of its cell are no
// outline, even in the outline colour.
TEST(CellMapper, GlyphStrokesAreNotOutlines) {
  Screen screen;
  screen.text(20, 10, "FT", kCyan);
  // Row 20 begins at y 304, so both bars lie on the third pixel line of their cells. This one
  // stops a pixel short of its cell's right edge; the next spans its whole cell but has no line to
  // join on either side.
  screen.fill(72, 306, 78, 306, kCyan);  // the top bar of an F
  screen.fill(80, 306, 87, 306, kCyan);  // a bar as wide as the cell
  screen.fill(81, 307, 81, 316, kCyan);
  expectCells(screen, {
                          {20, 10, U'F', kCyan, kBlack, 0},
                          {20, 11, U'T', kCyan, kBlack, 0},
                      });
}

TEST(CellMapper, TeesAndCrossWhereLinesMeet) {
  Screen screen;
  screen.outline(100, 100, 300, 200, kCyan);
  // The boxes share the side at x 300, which is column 38 (300 / 8 is 37, counted from 0). The
  // line at y 150 then meets the outer sides as tees in row 10 and crosses the shared one.
  screen.outline(300, 100, 500, 200, kCyan);
  screen.fill(100, 150, 500, 150, kCyan);
  expectCells(screen, {
                          {7, 13, U'┌', kCyan, kBlack, 0},
                          {7, 38, U'┬', kCyan, kBlack, 0},
                          {7, 63, U'┐', kCyan, kBlack, 0},
                          {10, 13, U'├', kCyan, kBlack, 0},
                          {10, 38, U'┼', kCyan, kBlack, 0},
                          {10, 63, U'┤', kCyan, kBlack, 0},
                          {13, 38, U'┴', kCyan, kBlack, 0},
                          {13, 20, U'─', kCyan, kBlack, 0},
                          {8, 38, U'│', kCyan, kBlack, 0},
                          {8, 20, U' ', -1, kBlack, 0},
                      });
}

TEST(CellMapper, FilledAreasShowTheirDominantColourWithoutLines) {
  Screen screen;
  screen.fill(80, 80, 239, 159, kRed);   // on cell boundaries
  // An edge cell takes the colour that most of its pixels have. At row 10, column 69 the fill
  // covers 12 lines of 8 pixels, 96 of 128, which gives red; in column 70 it ends at x 555 and
  // covers 12 lines of 4, 48 of 128, which gives black. The straight edges must not turn into
  // box-drawing characters.
  screen.fill(404, 84, 555, 155, kRed);  // edges through the middle of cells
  expectCells(screen, {
                          {6, 11, U' ', -1, kRed, 0},
                          {7, 15, U' ', -1, kRed, 0},
                          {10, 30, U' ', -1, kRed, 0},
                          {6, 51, U' ', -1, kBlack, 0},  // a quarter red
                          {7, 52, U' ', -1, kRed, 0},
                          {10, 69, U' ', -1, kRed, 0},    // 12 of 16 rows red
                          {10, 70, U' ', -1, kBlack, 0},  // half of those columns
                          {6, 60, U' ', -1, kRed, 0},
                      });
}

TEST(CellMapper, ControlCodesAndHighCodesShowTheirGlyphs) {
  Screen screen;
  screen.text(5, 1, "\x03\x10\xc4\xdb\x7f", kWhite);
  expectCells(screen, {
                          {5, 1, U'♥', kWhite, kBlack, 0},
                          {5, 2, U'►', kWhite, kBlack, 0},
                          {5, 3, U'─', kWhite, kBlack, 0},
                          {5, 4, U'█', kWhite, kBlack, 0},
                          {5, 5, U'⌂', kWhite, kBlack, 0},
                      });
}

TEST(CellMapper, TextModesShowTheTextBufferWithAttributes) {
  Screen screen;
  VideoMemory& video = screen.video();
  video.mode = 3;
  video.palette[1] = 0x2A0000;
  video.palette[14] = 0x153F3F;
  // The low byte is the character, the high byte its attribute: four bits of foreground, three of
  // background and the top bit for blinking. So 0x1E is 14 on 1, and 0x8F is 15 on 0 with
  // kCellBlink, not 15 on 8.
  video.text[0][0] = 'A' | 0x1E << 8;  // yellow on blue
  video.text[1][0] = 0x03 | 0x07 << 8;
  video.text[2][0] = 0xB0 | 0x8F << 8;  // blinking
  video.text[3][0] = 0x00 | 0x17 << 8;  // a blank on blue
  expectCells(screen, {
                          {1, 1, U'A', 14, 1, 0},
                          {2, 1, U'♥', 7, 0, 0},
                          {3, 1, U'░', 15, 0, kCellBlink},
                          {4, 1, U' ', -1, 1, 0},
                      });
  EXPECT_EQ(screen.rows(), 25);
}

// Mapping only what changed gives what mapping everything gives, whatever
// is drawn: outlines cut and joined, glyphs, fills, scrolls, a palette change.
TEST(CellMapper, MappingChangesEqualsMappingAll) {
  // Drawing goes through the video functions here, not through Screen, which writes pixels without
  // recording a change that ChangedCells could report.
  auto video = std::make_unique<VideoMemory>();
  std::memset(video.get(), 0, sizeof(VideoMemory));
  setMode(*video, 18);
  std::mt19937 random(11);
  auto pick = [&random](int count) { return static_cast<int>(random() % count); };
  auto outline = [&](int left, int top, int right, int bottom, int colour) {
    const auto colourIndex = static_cast<std::uint8_t>(colour);
    fillPixels(*video, {left, top, right, top}, colourIndex, TextViewEffect::leaves);
    fillPixels(*video, {left, bottom, right, bottom}, colourIndex, TextViewEffect::leaves);
    fillPixels(*video, {left, top, left, bottom}, colourIndex, TextViewEffect::leaves);
    fillPixels(*video, {right, top, right, bottom}, colourIndex, TextViewEffect::leaves);
  };
  fillPixels(*video, kWholeScreen, kGrey, TextViewEffect::wearsAway);
  fillPixels(*video, {10, 10, 629, 469}, kBlack, TextViewEffect::wearsAway);
  outline(15, 15, 624, 222, kCyan);
  outline(15, 242, 624, 446, kCyan);
  const int colours[] = {kBlack, kGrey, kCyan, kWhite};
  struct Grids {
    ScreenGrid incremental;
    ScreenGrid whole;
  };
  auto grids = std::make_unique<Grids>();
  CellMapper incremental;
  // This full mapping gives the incremental mapper its starting state. The generation is noted
  // right after it, so that no drawing falls between the two and goes unreported.
  incremental.map(*video, grids->incremental);
  std::uint32_t seen = video->generation;
  for (int round = 0; round < 150; ++round) {
    for (int changes = 1 + pick(3); changes > 0; --changes) {
      const int x = pick(kScreenWidth), y = pick(kScreenHeight);
      const int colour = colours[pick(4)];
      switch (pick(12)) {
        case 0:
        case 1:
        case 2:  // a highlight's outline around an entry, drawn or erased
          // The outline reaches two pixels beyond 1 to 12 character widths, like the box from 166
          // to 208 around five characters above. Clamping keeps it on the screen, where it may
          // shrink to a line at the edge.
          outline(x, y, std::min(x + 8 * (1 + pick(12)) + 2, kScreenWidth - 1),
                  std::min(y + 14, kScreenHeight - 1), colour);
          break;
        case 3:
        case 4:  // a line across, long or short
          fillPixels(*video, {x, y, std::min(x + pick(300), kScreenWidth - 1), y},
                     static_cast<std::uint8_t>(colour), TextViewEffect::leaves);
          break;
        case 5:
          fillPixels(*video, {x, y, x, std::min(y + pick(200), kScreenHeight - 1)},
                     static_cast<std::uint8_t>(colour), TextViewEffect::leaves);
          break;
        case 6:
        case 7:
        case 8:
          // Writes one to eight characters from right to left. Columns past the edge are clamped,
          // so several may overwrite each other in the last one.
          for (int i = pick(8); i >= 0; --i) {
            writeCell(*video, y / kCellHeight, std::min(x / kCellWidth + i, kGridColumns - 1),
                      static_cast<std::uint8_t>(0x20 + pick(0xE0)),
                      static_cast<std::uint8_t>(colour));
          }
          break;
        case 9:
          fillPixels(*video, {x, y, std::min(x + pick(200), 639), std::min(y + pick(100), 479)},
                     static_cast<std::uint8_t>(colour), TextViewEffect::wearsAway);
          break;
        case 10:
          // Rows and columns are drawn independently, so the second may be smaller than the first;
          // both mappings have to agree on that too.
          scrollCells(*video, pick(kGridRows), pick(kGridColumns), pick(kGridRows),
                      pick(kGridColumns), pick(3), pick(2) == 0, static_cast<std::uint8_t>(colour));
          break;
        default:
          if (pick(4) == 0) {
            // The mask keeps six bits for each of the three colours. The palette is written
            // directly, so markScreenChanged has to report it, or cells with unchanged pixels
            // would keep their old colours in the incremental grid.
            video->palette[pick(16)] = static_cast<std::uint32_t>(random() & 0x3F3F3F);
            markScreenChanged(*video);
          }
          break;
      }
    }
    incremental.mapChanges(*video, ChangedCells(*video, seen), grids->incremental);
    seen = video->generation;
    // A new mapper each round carries nothing over from earlier screens, which makes its grid the
    // reference.
    CellMapper whole;
    whole.map(*video, grids->whole);
    for (int row = 0; row < kGridRows; ++row) {
      for (int column = 0; column < kGridColumns; ++column) {
        ASSERT_TRUE(grids->incremental[row][column] == grids->whole[row][column])
            << "round " << round << ", cell " << row << "," << column;
      }
    }
  }
}

// Presenters that look at different times each see every change since they last looked.
TEST(ChangedCells, EachLookSeesWhatChangedSinceIt) {
  auto video = std::make_unique<VideoMemory>();
  std::memset(video.get(), 0, sizeof(VideoMemory));
  setMode(*video, 18);
  const std::uint32_t first = video->generation;
  writeCell(*video, 3, 4, 'A', 15);
  const std::uint32_t second = video->generation;
  fillPixels(*video, {8, 40, 23, 40}, 7, TextViewEffect::leaves);  // row 2, columns 1 and 2
  // The look from first covers both drawings, rows 2 and 3. The one from second begins after the
  // character was written and covers only the line, whose pixels 8 to 23 touch columns 1 and 2.
  const ChangedCells sinceFirst(*video, first), sinceSecond(*video, second);
  EXPECT_TRUE(sinceFirst.cell(3, 4));
  EXPECT_FALSE(sinceSecond.cell(3, 4));
  for (const ChangedCells* changes : {&sinceFirst, &sinceSecond}) {
    EXPECT_TRUE(changes->cell(2, 1) && changes->cell(2, 2));
    EXPECT_FALSE(changes->cell(2, 0) || changes->cell(2, 3));
  }
  EXPECT_EQ(sinceFirst.firstRow(), 2);
  EXPECT_EQ(sinceFirst.lastRow(), 3);
  EXPECT_FALSE(ChangedCells(*video, video->generation).any());
  // A presenter too far behind to tell gets everything.
  EXPECT_TRUE(ChangedCells(*video, video->generation - (1u << 31)).all());
  video->palette[3] = 1;
  markScreenChanged(*video);
  EXPECT_TRUE(ChangedCells(*video, second).all());
}

TEST(CellMapper, PointerReversesItsCell) {
  ScreenGrid grid{};
  grid[4][9] = {U'x', 0xFFFF55, 0x000000, 0, {}};
  // Foreground and background are equal in these two cells, so swapping them would show nothing;
  // the pointer needs a contrasting background instead.
  grid[0][0] = {U' ', 0x000000, 0x000000, 0, {}};
  grid[0][1] = {U' ', 0xAAAAAA, 0xAAAAAA, 0, {}};
  markPointer(grid, 30, 8 * 10 - 4, 16 * 5 - 8);
  EXPECT_EQ(grid[4][9].foreground, 0x000000u);
  EXPECT_EQ(grid[4][9].background, 0xFFFF55u);
  markPointer(grid, 30, 0, 0);  // a plain dark cell turns light
  EXPECT_EQ(grid[0][0].background, 0xFFFFFFu);
  markPointer(grid, 30, 8, 0);  // a plain light cell turns dark
  EXPECT_EQ(grid[0][1].background, 0x000000u);
  ScreenGrid before{};
  // Copied as raw bytes, padding included, so memcmp below differs only if markPointer wrote
  // something.
  std::memcpy(&before, &grid, sizeof grid);
  markPointer(grid, 25, 100, 26 * 16);  // below the rows in use
  EXPECT_EQ(std::memcmp(&before, &grid, sizeof grid), 0);
}

// Six bits have to fill the eight-bit range: 63 becomes 255, where a shift by two alone would give
// 252. In binary 42 is 101010 and becomes 10101010, or 0xAA.
TEST(CellMapper, PaletteValuesWidenToEightBits) {
  EXPECT_EQ(paletteRgb(0), 0x000000u);
  EXPECT_EQ(paletteRgb(0x3F3F3F), 0xFFFFFFu);
  EXPECT_EQ(paletteRgb(42), 0xAA0000u);        // red is the low byte
  EXPECT_EQ(paletteRgb(0x2A0000), 0x0000AAu);  // blue the high one
  EXPECT_EQ(paletteRgb(0x001500), 0x005500u);
}

TEST(Cp437, EveryHighCodeRoundTripsAndAsciiIsItself) {
  for (int code = 128; code < 256; ++code) {
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(code))), code) << code;
  }
  // Stops before 127, which shows as a house glyph in the test of control codes above and not as
  // its ASCII self.
  for (int code = 32; code < 127; ++code) {
    EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(code)), static_cast<char32_t>(code));
  }
  EXPECT_EQ(cp437ToUnicode(0), U' ');
  EXPECT_EQ(cp437ToUnicode(0xFF), U'\u00A0');
  EXPECT_EQ(unicodeToCp437(U'€'), -1);
}

}  // namespace
}  // namespace kv

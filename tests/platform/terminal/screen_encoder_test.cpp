/*
 * Pins down the bytes an encoder sends to turn the grid a terminal shows into the wanted one, then
 * checks by simulation that such bytes give the right picture. Grids makes a new encoder for each
 * update, so its non-empty results open with an absolute move and a full pen; KeptTerminal and the
 * random test carry cursor and pen from one encoder to the next. An update also brings the shown
 * grid up to the wanted one, so the next update starts from there. Colour rounding and the text
 * left on a text screen are checked last.
 */
#include "platform/terminal/screen_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "platform/terminal/terminal_session.h"
#include "tests/support/terminal_model.h"

namespace kv {
namespace {

constexpr std::uint32_t kYellow = 0xFFFF55, kBlue = 0x0000AA, kBlack = 0;

struct Grids {
  ScreenGrid shown{};
  ScreenGrid wanted{};
  Grids() {
    for (auto& row : shown)
      for (auto& cell : row) cell = {U' ', kBlack, kBlack, 0, {}};
    // Copied as raw bytes, so the two grids start out equal down to any padding between a cell's
    // fields.
    std::memcpy(&wanted, &shown, sizeof shown);
  }
  std::string update(ColourDepth depth = ColourDepth::kTrue, bool all = false) {
    ScreenEncoder encoder(depth);
    std::string out;
    encoder.update(shown, wanted, kGridRows, all, out);
    return out;
  }
};

TEST(ScreenEncoder, SendsOnlyTheCellsThatChanged) {
  Grids grids;
  EXPECT_EQ(grids.update(), "");
  grids.wanted[11][29] = {U'X', kYellow, kBlack, 0, {}};
  // Moves count from 1, so row 11, column 29 becomes 12;30. The 0 ahead of the colours resets a
  // pen the new encoder knows nothing about.
  EXPECT_EQ(grids.update(), "\x1b[12;30H\x1b[0;38;2;255;255;85;48;2;0;0;0mX");
  EXPECT_EQ(grids.update(), "") << "what was sent is what the terminal shows";
}

TEST(ScreenEncoder, RunsAndGapsOnARowAvoidFullMoves) {
  Grids grids;
  grids.wanted[0][0] = {U'a', kYellow, kBlue, 0, {}};
  grids.wanted[0][1] = {U'é', kYellow, kBlue, 0, {}};
  grids.wanted[0][5] = {U'b', kYellow, kBlue, 0, {}};
  grids.wanted[0][6] = {U' ', kBlue, kBlue, 0, {}};  // a blank keeps the pen
  // é takes two bytes but one column, so the cursor is then at 2 and moving 3 forward reaches the
  // b at 5.
  EXPECT_EQ(grids.update(), "\x1b[H\x1b[0;38;2;255;255;85;48;2;0;0;170ma\xc3\xa9\x1b[3Cb ");
}

TEST(ScreenEncoder, PenChangesSendOnlyWhatDiffers) {
  Grids grids;
  grids.wanted[2][0] = {U'a', kYellow, kBlack, 0, {}};
  grids.wanted[2][1] = {U'b', kBlue, kBlack, 0, {}};
  grids.wanted[2][2] = {U'c', kBlue, kYellow, 0, {}};
  grids.wanted[2][3] = {U'd', kBlue, kYellow, kCellUnderline | kCellOverline, {}};
  // Cell by cell: a reset with both colours, the foreground alone, the background alone, then
  // underline (4) and overline (53) in one sequence.
  EXPECT_EQ(grids.update(),
            "\x1b[3H\x1b[0;38;2;255;255;85;48;2;0;0;0ma"
            "\x1b[38;2;0;0;170mb"
            "\x1b[48;2;255;255;85mc"
            "\x1b[4;53md")
      << "attributes added on their own";
}

TEST(ScreenEncoder, ColoursSwappedAreReverseVideo) {
  Grids grids;
  grids.wanted[0][0] = {U'a', kYellow, kBlue, 0, {}};
  grids.wanted[0][1] = {U'b', kBlue, kYellow, 0, {}};  // the pointer's cell, say
  grids.wanted[0][2] = {U'c', kYellow, kBlue, 0, {}};
  // 7 swaps the two colours and 27 swaps them back, a few bytes in place of two colour triples.
  EXPECT_EQ(grids.update(), "\x1b[H\x1b[0;38;2;255;255;85;48;2;0;0;170ma\x1b[7mb\x1b[27mc");
}

TEST(ScreenEncoder, ColourDepths) {
  struct Case {
    ColourDepth depth;
    const char* bytes;
  };
  const Case cases[] = {
      {ColourDepth::k256, "\x1b[5H\x1b[0;38;5;227;48;5;19mZ"},
      {ColourDepth::kSixteen, "\x1b[5H\x1b[0;93;44mZ"},
  };
  for (const Case& c : cases) {
    Grids grids;
    grids.wanted[4][0] = {U'Z', kYellow, kBlue, 0, {}};
    EXPECT_EQ(grids.update(c.depth), c.bytes);
  }
}

TEST(ScreenEncoder, TheLastColumnLeavesTheCursorUnknown) {
  Grids grids;
  grids.wanted[0][79] = {U'x', kYellow, kBlack, 0, {}};
  grids.wanted[1][0] = {U'y', kYellow, kBlack, 0, {}};
  // After a cell in column 79 a terminal may hold the cursor there with the wrap still pending, so
  // y gets an absolute move although it is next in reading order. The pen is still known and is
  // not sent again.
  EXPECT_EQ(grids.update(), "\x1b[1;80H\x1b[0;38;2;255;255;85;48;2;0;0;0mx\x1b[2Hy");
}

TEST(ScreenEncoder, RepaintSendsEveryCell) {
  Grids grids;
  const std::string out = grids.update(ColourDepth::kTrue, true);
  // Counting works because the escape sequences hold no space and use H just to end a move. A row
  // ends in the last column, which loses the cursor, so the next row needs its own move.
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), kGridRows * kGridColumns);
  EXPECT_EQ(std::count(out.begin(), out.end(), 'H'), kGridRows) << "one move per row";
}

// An encoder that knows where the cursor is and what pen is set, as the
// presenter hands them on from one present to the next.
struct KeptTerminal {
  Grids grids;
  // -1 is off the grid: no position is known until the first update has moved the cursor.
  int row = -1, column = -1;
  TerminalPen pen{};
  std::string update() {
    ScreenEncoder encoder(ColourDepth::kTrue);
    encoder.setCursor(row, column);
    encoder.setPen(pen);
    std::string out;
    encoder.update(grids.shown, grids.wanted, kGridRows, false, out);
    row = encoder.cursorRow();
    column = encoder.cursorColumn();
    pen = encoder.pen();
    return out;
  }
};

TEST(ScreenEncoder, MovesAreTheCheapestThatGetThere) {
  constexpr std::uint32_t kWhite = 0xFFFFFF;
  struct Case {
    const char* name;
    int fromRow, fromColumn;  // the cursor, after a cell written just before it
    int row, column;          // the cell that changes next
    const char* move;
  };
  // Rewriting cells wins when it is short: kl is two bytes, a move by two columns four. From 5,10
  // to 6,1, going down, returning and rewriting the a at column 0 takes five bytes against six for
  // an absolute move.
  const Case cases[] = {
      {"right after the last one", 5, 10, 5, 10, ""},
      {"over two cells in the pen", 5, 10, 5, 12, "kl"},
      {"over cells of another colour", 5, 20, 5, 30, "\x1b[10C"},
      {"back two", 5, 10, 5, 8, "\b\b"},
      {"back far", 5, 40, 5, 20, "\x1b[20D"},
      {"up, same column", 5, 10, 2, 10, "\x1b[3A"},
      {"down, near the start of the next row", 5, 10, 6, 1, "\x1b[B\ra"},
      {"far away", 5, 10, 25, 70, "\x1b[26;71H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeptTerminal terminal;
    // The letter follows from the column, 10 being k and 11 l, so the bytes show which cells a
    // move rewrote.
    for (int column = 0; column < kGridColumns; ++column)
      for (int row = 0; row < kGridRows; ++row)
        terminal.grids.shown[row][column] = terminal.grids.wanted[row][column] = {
            static_cast<char32_t>('a' + column % 26), kWhite, kBlack, 0, {}};
    // Set in both grids, so nothing is sent for these cells, but passing from 20 to 30 by
    // rewriting them would cost pen changes.
    for (int column = 21; column < 30; ++column)
      terminal.grids.shown[5][column] =
          terminal.grids.wanted[5][column] = {U'x', kYellow, kBlue, 0, {}};
    // Writing the cell before fromColumn leaves the cursor at fromColumn. That holds from 1 to 79;
    // a cell written in the last column would leave the cursor unknown.
    terminal.grids.wanted[c.fromRow][c.fromColumn - 1].codepoint = U'#';
    terminal.update();
    ASSERT_EQ(terminal.column, c.fromColumn);
    terminal.grids.wanted[c.row][c.column].codepoint = U'#';
    EXPECT_EQ(terminal.update(), std::string(c.move) + "#");
  }
}

// Whatever changes and however often, the terminal ends up showing what a
// repaint from scratch shows.
TEST(ScreenEncoder, ChangesShowTheSameCellsAsARepaint) {
  const std::uint32_t colours[] = {kBlack, kBlue, kYellow, 0xAAAAAA, 0xA8A8A8, 0xFFFFFF};
  const char32_t characters[] = {U' ', U'a', U'Z', U'é', U'─', U'│'};
  // Sends the whole grid to an empty model. The encoder does not see the prefix, so it is told of
  // the position 0,0 that the home move sets.
  auto repaint = [](ColourDepth depth, const ScreenGrid& wanted) {
    auto scratch = std::make_unique<Grids>();
    ScreenEncoder encoder(depth);
    encoder.setCursor(0, 0);
    std::string out = "\x1b[0m\x1b[H\x1b[2J";
    encoder.update(scratch->shown, wanted, kGridRows, true, out);
    ptytest::TerminalModel model;
    model.feed(out);
    return model;
  };
  for (ColourDepth depth : {ColourDepth::kTrue, ColourDepth::k256, ColourDepth::kSixteen}) {
    // The fixed seed gives the same changes on each run and at each depth, so a failing round can
    // be repeated.
    std::mt19937 random(7);
    auto pick = [&random](int count) { return static_cast<int>(random() % count); };
    auto grids = std::make_unique<Grids>();
    ptytest::TerminalModel terminal = repaint(depth, grids->wanted);
    int row = -1, column = -1;
    TerminalPen pen{};
    for (int round = 0; round < 200; ++round) {
      for (int changes = pick(12); changes >= 0; --changes) {
        const int r = pick(kGridRows), first = pick(kGridColumns), length = 1 + pick(6);
        const ScreenCell cell = {characters[pick(6)],
                                 colours[pick(6)],
                                 colours[pick(6)],
                                 static_cast<std::uint8_t>(pick(8)),
                                 {}};
        // A run that would cross the right edge is cut there: first 77 with length 6 fills 77 to
        // 79.
        for (int k = first; k < std::min(first + length, kGridColumns); ++k)
          grids->wanted[r][k] = cell;
      }
      ScreenEncoder encoder(depth);
      encoder.setCursor(row, column);
      encoder.setPen(pen);
      std::string out;
      encoder.update(grids->shown, grids->wanted, kGridRows, false, out);
      // This move comes before cursor and pen are read back, because the next round's encoder must
      // start from where the terminal really is.
      encoder.moveTo(pick(kGridRows), pick(kGridColumns), grids->shown, out);  // the text cursor
      row = encoder.cursorRow();
      column = encoder.cursorColumn();
      pen = encoder.pen();
      terminal.feed(out);
      const ptytest::TerminalModel expected = repaint(depth, grids->wanted);
      for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c < kGridColumns; ++c) {
          ASSERT_TRUE(terminal.at(r, c) == expected.at(r, c))
              << "depth " << static_cast<int>(depth) << ", round " << round << ", cell " << r << ","
              << c << ": " << terminal.at(r, c).foreground << "/" << terminal.at(r, c).background
              << " against " << expected.at(r, c).foreground << "/" << expected.at(r, c).background;
        }
      }
    }
  }
}

TEST(NearestColour, Xterm256AndBasic16) {
  struct Case {
    std::uint32_t rgb;
    int of256;
    int of16;
  };
  // With 256 colours black and white are 16 and 231, corners of the colour cube, not entries among
  // the first 16, which a terminal's theme may change. 0xAA0000 is nearest to red level 3 of the
  // cube: 16 + 36 * 3 = 124.
  const Case cases[] = {
      {0x000000, 16, 0},   {0xFFFFFF, 231, 15}, {0xAA0000, 124, 1}, {0x0000AA, 19, 4},
      {0xFFFF55, 227, 11}, {0x555555, 240, 8},  {0x808080, 244, 7}, {0x00AAAA, 37, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearest256(c.rgb), c.of256) << std::hex << c.rgb;
    EXPECT_EQ(nearest16(c.rgb), c.of16) << std::hex << c.rgb;
  }
}

TEST(TextScreenLeftover, LinesUpToTheLastNonBlankOne) {
  auto video = std::make_unique<VideoMemory>();
  std::memset(video.get(), 0, sizeof(VideoMemory));
  EXPECT_EQ(textScreenLeftover(*video), "") << "after CLS nothing is left";
  auto put = [&](int row, int column, const char* text) {
    for (int i = 0; text[i] != '\0'; ++i)
      video->text[row][column + i] = static_cast<std::uint8_t>(text[i]) | 0x07 << 8;
  };
  for (auto& row : video->text)
    for (auto& entry : row) entry = ' ' | 0x07 << 8;
  put(0, 0, "Bad command");
  put(2, 4, "\x10 done   ");
  // The empty row 1 stays as a blank line because text follows it; trailing blanks and the empty
  // rows after row 2 are dropped.
  EXPECT_EQ(textScreenLeftover(*video), "Bad command\n\n    \xe2\x96\xba done\n");
}

}  // namespace
}  // namespace kv

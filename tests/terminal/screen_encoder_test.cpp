/*
 * Pins down the exact bytes a ScreenEncoder emits to turn one character grid into another, plus
 * palette matching and the text recovered from video memory. Encoder tests edit `wanted`, call
 * `update` and compare escape sequences. The encoder brings `shown` up to date as it sends, so a
 * second call with no edits yields nothing.
 */
#include "platform/terminal/screen_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/terminal/terminal_session.h"

namespace kv {
namespace {

constexpr std::uint32_t kYellow = 0xFFFF55, kBlue = 0x0000AA, kBlack = 0;

struct Grids {
  ScreenGrid shown{};
  ScreenGrid wanted{};
  Grids() {
    for (auto& row : shown)
      for (auto& cell : row) cell = {U' ', kBlack, kBlack, 0, {}};
    std::memcpy(&wanted, &shown, sizeof shown);
  }
  std::string update(ColourDepth depth = ColourDepth::kTrue, bool all = false) {
    // A new encoder per call knows neither cursor nor pen, so non-empty output opens with an
    // absolute move and a full colour sequence. Only the grids carry over between calls.
    ScreenEncoder encoder(depth);
    std::string out;
    encoder.update(shown, wanted, kGridRows, all, out);
    return out;
  }
};

TEST(ScreenEncoder, SendsOnlyTheCellsThatChanged) {
  Grids grids;
  EXPECT_EQ(grids.update(), "");
  // Grid indices count from 0 and terminal positions from 1, so [11][29] becomes 12;30.
  grids.wanted[11][29] = {U'X', kYellow, kBlack, 0, {}};
  EXPECT_EQ(grids.update(), "\x1b[12;30H\x1b[0;38;2;255;255;85;48;2;0;0;0mX");
  EXPECT_EQ(grids.update(), "") << "what was sent is what the terminal shows";
}

TEST(ScreenEncoder, RunsAndGapsOnARowAvoidFullMoves) {
  Grids grids;
  grids.wanted[0][0] = {U'a', kYellow, kBlue, 0, {}};
  grids.wanted[0][1] = {U'é', kYellow, kBlue, 0, {}};
  // After two cells the cursor is at column 2, so reaching column 5 takes a relative move of 3.
  grids.wanted[0][5] = {U'b', kYellow, kBlue, 0, {}};
  grids.wanted[0][6] = {U' ', kBlue, kBlue, 0, {}};  // a blank keeps the pen
  EXPECT_EQ(grids.update(), "\x1b[1;1H\x1b[0;38;2;255;255;85;48;2;0;0;170ma\xc3\xa9\x1b[3Cb ");
}

TEST(ScreenEncoder, PenChangesSendOnlyWhatDiffers) {
  Grids grids;
  grids.wanted[2][0] = {U'a', kYellow, kBlack, 0, {}};
  grids.wanted[2][1] = {U'b', kBlue, kBlack, 0, {}};
  grids.wanted[2][2] = {U'c', kBlue, kYellow, 0, {}};
  // Changing attributes starts with a reset (0), which also drops the colours, so both are sent
  // again though neither changed.
  grids.wanted[2][3] = {U'd', kBlue, kYellow, kCellUnderline | kCellOverline, {}};
  EXPECT_EQ(grids.update(),
            "\x1b[3;1H\x1b[0;38;2;255;255;85;48;2;0;0;0ma"
            "\x1b[38;2;0;0;170mb"
            "\x1b[48;2;255;255;85mc"
            "\x1b[0;4;53;38;2;0;0;170;48;2;255;255;85md");
}

TEST(ScreenEncoder, ColourDepths) {
  struct Case {
    ColourDepth depth;
    const char* bytes;
  };
  const Case cases[] = {
      {ColourDepth::k256, "\x1b[5;1H\x1b[0;38;5;227;48;5;19mZ"},
      {ColourDepth::kSixteen, "\x1b[5;1H\x1b[0;93;44mZ"},
  };
  for (const Case& c : cases) {
    Grids grids;
    grids.wanted[4][0] = {U'Z', kYellow, kBlue, 0, {}};
    EXPECT_EQ(grids.update(c.depth), c.bytes);
  }
}

TEST(ScreenEncoder, TheLastColumnLeavesTheCursorUnknown) {
  Grids grids;
  // Terminals differ on where the cursor rests after the last column is written, so the next cell
  // needs an absolute move. The pen survives it.
  grids.wanted[0][79] = {U'x', kYellow, kBlack, 0, {}};
  grids.wanted[1][0] = {U'y', kYellow, kBlack, 0, {}};
  EXPECT_EQ(grids.update(), "\x1b[1;80H\x1b[0;38;2;255;255;85;48;2;0;0;0mx\x1b[2;1Hy");
}

TEST(ScreenEncoder, RepaintSendsEveryCell) {
  Grids grids;
  const std::string out = grids.update(ColourDepth::kTrue, true);
  // Escape sequences contain no spaces, so each space counted is a cell.
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), kGridRows * kGridColumns);
  EXPECT_EQ(std::count(out.begin(), out.end(), 'H'), kGridRows) << "one move per row";
}

TEST(NearestColour, Xterm256AndBasic16) {
  struct Case {
    std::uint32_t rgb;
    int of256;
    int of16;
  };
  // In the 256-colour cube an index is 16 + 36r + 6g + b: 0xFFFF55 gives 16 + 180 + 30 + 1 = 227.
  // Greys may land on the ramp from 232 up.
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
  // Leading blanks stay, trailing ones go, the untouched row 1 becomes an empty line, and byte
  // 0x10 comes out as a UTF-8 triangle.
  put(2, 4, "\x10 done   ");
  EXPECT_EQ(textScreenLeftover(*video), "Bad command\n\n    \xe2\x96\xba done\n");
}

}  // namespace
}  // namespace kv

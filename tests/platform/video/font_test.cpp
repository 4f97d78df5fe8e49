#include <algorithm>
#include <bit>
#include <set>
#include <vector>

#include "tests/platform/video/video_test_support.h"

namespace {

int inkOf(unsigned char character) {
  int ink = 0;
  for (int line = 0; line < 16; ++line) {
    ink += std::popcount(kv::glyphRows(character)[line]);
  }
  return ink;
}

TEST(VideoFont, BlanksAndTheFullBlock) {
  for (unsigned char blank : {0x00, 0x20, 0xFF}) {
    EXPECT_EQ(inkOf(blank), 0) << int(blank);
  }
  EXPECT_EQ(inkOf(0xDB), 128);
  // Half blocks: the lower and upper halves, the left and right halves.
  EXPECT_EQ(kv::glyphRows(0xDC)[15], 0xFF);
  EXPECT_EQ(kv::glyphRows(0xDC)[0], 0x00);
  EXPECT_EQ(kv::glyphRows(0xDF)[0], 0xFF);
  EXPECT_EQ(kv::glyphRows(0xDD)[7] & 0x80, 0x80);
  EXPECT_EQ(kv::glyphRows(0xDE)[7] & 0x01, 0x01);
}

TEST(VideoFont, BoxDrawingJoinsAcrossCells) {
  // A horizontal stroke reaches both cell edges; a vertical one the top and
  // bottom; so lines of them join without gaps.
  struct Case {
    unsigned char character;
    bool horizontal;
    bool vertical;
  };
  const Case cases[] = {{0xC4, true, false}, {0xB3, false, true}, {0xC5, true, true},
                        {0xCD, true, false}, {0xBA, false, true}, {0xDA, false, false}};
  for (const Case& c : cases) {
    const std::uint8_t* rows = kv::glyphRows(c.character);
    bool fullRow = false;
    for (int line = 0; line < 16; ++line) {
      fullRow |= rows[line] == 0xFF;
    }
    EXPECT_EQ(fullRow, c.horizontal) << int(c.character);
    EXPECT_EQ((rows[0] & rows[15]) != 0, c.vertical) << int(c.character);
  }
}

TEST(VideoFont, EveryVisibleCharacterHasItsOwnGlyph) {
  std::set<std::vector<std::uint8_t>> seen;
  for (int code = 1; code < 255; ++code) {
    if (code == 0x20) {
      continue;
    }
    const std::uint8_t* rows = kv::glyphRows(static_cast<std::uint8_t>(code));
    EXPECT_GT(inkOf(static_cast<unsigned char>(code)), 0) << code;
    seen.insert(std::vector<std::uint8_t>(rows, rows + 16));
  }
  // Shapes the font draws alike (such as Latin and Greek capitals) may share.
  EXPECT_GE(seen.size(), 240u);
}

TEST(VideoFont, LettersAreUprightAndNotMirrored) {
  // 'L' has its stem on the left and its foot at the bottom; 'F' its arms on top.
  const std::uint8_t* letterL = kv::glyphRows('L');
  const std::uint8_t* letterF = kv::glyphRows('F');
  int lLeftmost = 8;
  int lastInkRow = 0;
  for (int line = 0; line < 16; ++line) {
    if (letterL[line] != 0) {
      lLeftmost = std::min(lLeftmost, std::countl_zero(letterL[line]));
      lastInkRow = line;
    }
  }
  EXPECT_GT(std::popcount(letterL[lastInkRow]), 3);  // the foot
  EXPECT_EQ(std::countl_zero(letterL[lastInkRow]), lLeftmost);
  int firstInkRow = 0;
  while (letterF[firstInkRow] == 0) {
    ++firstInkRow;
  }
  EXPECT_GT(std::popcount(letterF[firstInkRow]), 3);  // the top arm
}

}  // namespace

// Drawing that does at once what could be done piece by piece must leave
// video memory, and the changes presenters are told of, as the pieces would.
#include "platform/video/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/video/video_changes.h"

namespace {

using kv::VideoMemory;

std::unique_ptr<VideoMemory> freshVideo(int mode) {
  auto video = std::make_unique<VideoMemory>();
  std::memset(video.get(), 0, sizeof(VideoMemory));
  kv::setMode(*video, mode);
  // Something in every row, so a scroll has something to move.
  for (int row = 0; row < kv::textRows(mode); ++row) {
    for (int column = 0; column < kv::kGridColumns; column += 7) {
      kv::writeCell(*video, row, column, static_cast<std::uint8_t>('A' + row % 26),
                    static_cast<std::uint8_t>(0x10 + row % 7));
    }
  }
  return video;
}

void expectSameScreen(const VideoMemory& a, const VideoMemory& b, const std::string& what) {
  EXPECT_EQ(std::memcmp(a.frame, b.frame, sizeof a.frame), 0) << what;
  EXPECT_EQ(std::memcmp(a.view, b.view, sizeof a.view), 0) << what;
  EXPECT_EQ(std::memcmp(a.text, b.text, sizeof a.text), 0) << what;
  EXPECT_EQ(std::memcmp(a.cursor, b.cursor, sizeof a.cursor), 0) << what;
}

void expectSameChanges(const VideoMemory& a, std::uint32_t seenA, const VideoMemory& b,
                       std::uint32_t seenB, const std::string& what) {
  const kv::ChangedCells changesA(a, seenA), changesB(b, seenB);
  for (int row = 0; row < kv::kGridRows; ++row) {
    for (int column = 0; column < kv::kGridColumns; ++column) {
      ASSERT_EQ(changesA.cell(row, column), changesB.cell(row, column))
          << what << ", cell " << row << "," << column;
    }
  }
}

// Output written as one run shows, and is reported, as it would be
// character by character: wraps at the row's end, scrolls at the bottom,
// CR, LF, backspace and bell among the characters.
TEST(TeletypeRun, ShowsWhatTheCharactersOneByOneShow) {
  struct Case {
    const char* what;
    int row;
    int column;
    std::string text;
  };
  const std::string wide(200, 'w');
  const Case cases[] = {
      {"a line in the middle", 5, 3, "Hello\r\nthere"},
      {"wrapping past the row's end", 10, 70, "0123456789abcdefghij"},
      {"scrolling several rows", 27, 0, "one\r\ntwo\r\nthree\r\nfour\r\n" + wide},
      {"control codes", 29, 78, "xy\b\bz\a\rq\b\b\n\r\n\n"},
      {"the code page's glyphs", 0, 0, std::string("\x01\xB3\xDB\xFF\x00 end", 9)},
  };
  for (int mode : {3, 18}) {
    for (int page : {0, 2}) {
      for (const Case& c : cases) {
        const std::string what = std::string(c.what) + ", mode " + std::to_string(mode) +
                                 ", page " + std::to_string(page);
        auto whole = freshVideo(mode);
        auto single = freshVideo(mode);
        for (VideoMemory* video : {whole.get(), single.get()}) {
          video->cursor[page] = {static_cast<std::uint8_t>(std::min(c.row, kv::textRows(mode) - 1)),
                                 static_cast<std::uint8_t>(c.column)};
        }
        const std::uint32_t wholeBefore = whole->generation;
        const std::uint32_t singleBefore = single->generation;
        {
          kv::TeletypeRun run(*whole, page, 14);
          run.write(c.text.data(), c.text.size());
        }
        for (char character : c.text) {
          kv::teletype(*single, page, static_cast<std::uint8_t>(character), 14);
        }
        expectSameScreen(*whole, *single, what);
        expectSameChanges(*whole, wholeBefore, *single, singleBefore, what);
        EXPECT_NE(whole->generation, wholeBefore) << what;
        EXPECT_FALSE(kv::ChangedCells(*whole, whole->generation).any()) << what;
      }
    }
  }
}

// A scroll of whole rows moves and empties them as its halves would.
TEST(ScrollCells, WholeRowsScrollAsTheirHalvesWould) {
  struct Case {
    int top;
    int bottom;
    int lines;
    bool up;
  };
  const Case cases[] = {
      {0, 29, 1, true},  {0, 29, 1, false}, {3, 20, 4, true},
      {3, 20, 4, false}, {5, 9, 0, true},  // 0 lines: the window cleared
  };
  for (int mode : {3, 18}) {
    for (const Case& c : cases) {
      const std::string what = "rows " + std::to_string(c.top) + "-" + std::to_string(c.bottom) +
                               ", " + std::to_string(c.lines) + (c.up ? " up" : " down") +
                               ", mode " + std::to_string(mode);
      auto whole = freshVideo(mode);
      auto halves = freshVideo(mode);
      const std::uint32_t wholeBefore = whole->generation;
      const std::uint32_t halvesBefore = halves->generation;
      kv::scrollCells(*whole, c.top, 0, c.bottom, kv::kGridColumns - 1, c.lines, c.up, 0x1E);
      kv::scrollCells(*halves, c.top, 0, c.bottom, 39, c.lines, c.up, 0x1E);
      kv::scrollCells(*halves, c.top, 40, c.bottom, kv::kGridColumns - 1, c.lines, c.up, 0x1E);
      expectSameScreen(*whole, *halves, what);
      expectSameChanges(*whole, wholeBefore, *halves, halvesBefore, what);
    }
  }
}

// A change of the top rows noted once for all of them leaves the rows below
// them reported as changed by what changed them before.
TEST(ChangedCells, ALaterChangeOfFewerTopRowsKeepsWhatTheRestSaw) {
  auto video = std::make_unique<VideoMemory>();
  std::memset(video.get(), 0, sizeof(VideoMemory));
  const std::uint32_t beforeMode = video->generation;
  kv::setMode(*video, 18);
  const std::uint32_t afterMode = video->generation;
  kv::writeCell(*video, 27, 5, 'x', 15);
  const std::uint32_t afterCell = video->generation;
  kv::scrollCells(*video, 0, 0, 24, kv::kGridColumns - 1, 1, true, 0);

  EXPECT_TRUE(kv::ChangedCells(*video, beforeMode).all());
  const kv::ChangedCells sinceMode(*video, afterMode);
  EXPECT_TRUE(sinceMode.cell(24, 79) && sinceMode.cell(27, 5));
  EXPECT_FALSE(sinceMode.cell(25, 0) || sinceMode.cell(27, 4) || sinceMode.cell(29, 79));
  const kv::ChangedCells sinceCell(*video, afterCell);
  EXPECT_EQ(sinceCell.lastRow(), 24);
  EXPECT_TRUE(sinceCell.cell(0, 0));
}

}  // namespace

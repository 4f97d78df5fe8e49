// What the video tests share: a fresh machine per case, BIOS calls, and
// reading pixels and the text view back.
#pragma once

// The run-time header comes first: gtest pulls in the host's <sys/stat.h>,
// whose macros would rename some of its members.
#include "platform/dos.h"
// Everything else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/core/machine.h"
#include "platform/graph.h"
#include "platform/video/screen.h"
#include "tests/support/bios_call.h"

namespace videotest {

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::Machine::resetForTesting();
    ::unsetenv("KV_SCREEN_DUMP");
  }
  kv::VideoMemory& video() { return kv::machine().video; }
};

using testsupport::bios;

inline void setCursor(int row, int column, int page = 0) {
  bios(0x02, 0, static_cast<unsigned short>(page << 8), 0,
       static_cast<unsigned short>(row << 8 | column));
}

// Writes text with function 09h from cell (row, column), both from 0.
inline void writeText(int row, int column, const std::string& text, unsigned char attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    setCursor(row, column + static_cast<int>(i));
    bios(0x09, static_cast<unsigned char>(text[i]), attribute, 1);
  }
}

// The pixels of the rectangle that hold the colour.
inline int countPixels(const kv::VideoMemory& video, kv::PixelRect area, int colour) {
  int count = 0;
  for (int y = area.top; y <= area.bottom; ++y) {
    for (int x = area.left; x <= area.right; ++x) {
      count += video.frame[y][x] == colour;
    }
  }
  return count;
}

inline int countScreen(const kv::VideoMemory& video, int colour) {
  return countPixels(video, kv::kWholeScreen, colour);
}

// A row of the text view, characters where known and '.' elsewhere.
inline std::string viewRow(const kv::VideoMemory& video, int row, int first = 0, int count = 80) {
  std::string text;
  for (int column = first; column < first + count; ++column) {
    kv::TextViewCell cell = kv::viewCell(video, row, column);
    text += cell.present ? static_cast<char>(cell.character) : '.';
  }
  return text;
}

}  // namespace videotest

#include "platform/terminal/cell_mapper.h"

#include <algorithm>
#include <array>

#include "platform/core/cp437.h"
#include "platform/video/screen.h"

namespace kv {

namespace {

constexpr std::uint8_t kHorizontal = 1;
constexpr std::uint8_t kVertical = 2;
// Outlines are at least this long; shorter thin runs are glyph strokes.
constexpr int kShortestLine = 6;

bool isBlank(char32_t codepoint) { return codepoint == U' ' || codepoint == 0xA0; }

// A blank shows only its background, so its foreground must not make it differ.
ScreenCell finished(ScreenCell cell) {
  if (isBlank(cell.codepoint) && (cell.attributes & (kCellUnderline | kCellOverline)) == 0) {
    cell.foreground = cell.background;
    cell.attributes = 0;
  }
  return cell;
}

char32_t boxCharacter(bool up, bool down, bool left, bool right) {
  int key = (up ? 8 : 0) | (down ? 4 : 0) | (left ? 2 : 0) | (right ? 1 : 0);
  static constexpr std::array<char32_t, 16> kBoxes = {
      U' ',    // none
      0x2500,  // right
      0x2500,  // left
      0x2500,  // left right
      0x2502,  // down
      0x250C,  // down right
      0x2510,  // down left
      0x252C,  // down left right
      0x2502,  // up
      0x2514,  // up right
      0x2518,  // up left
      0x2534,  // up left right
      0x2502,  // up down
      0x251C,  // up down right
      0x2524,  // up down left
      0x253C,  // all four
  };
  return kBoxes[static_cast<std::size_t>(key)];
}

int dominant(const std::array<int, 16>& counts, int fallback) {
  int best = fallback;
  int bestCount = 0;
  for (int colour = 0; colour < 16; ++colour) {
    if (counts[static_cast<std::size_t>(colour)] > bestCount) {
      best = colour;
      bestCount = counts[static_cast<std::size_t>(colour)];
    }
  }
  return best;
}

}  // namespace

CellMapper::CellMapper() : lines_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {}

namespace {

// Marks the thin runs along one line of pixels. A run is thin when (nearly)
// none of its pixels has its colour on either side across the line; corners
// and crossings are the few that do.
template <typename ColourAt, typename SameAcross, typename Mark>
void markThinRuns(int length, ColourAt colourAt, SameAcross sameAcross, Mark mark) {
  int start = 0;
  while (start < length) {
    const std::uint8_t colour = colourAt(start);
    int end = start;
    int thick = 0;
    for (; end < length && colourAt(end) == colour; ++end) {
      thick += sameAcross(end, colour) ? 1 : 0;
    }
    const int run = end - start;
    if (run >= kShortestLine && thick * 4 <= run + 8) {
      for (int i = start; i < end; ++i) mark(i);
    }
    start = end;
  }
}

}  // namespace

void CellMapper::findThinLines(const VideoMemory& video) {
  std::fill(lines_.begin(), lines_.end(), 0);
  const auto& frame = video.frame;
  for (int y = 0; y < kScreenHeight; ++y) {
    markThinRuns(
        kScreenWidth, [&](int x) { return frame[y][x]; },
        [&](int x, std::uint8_t colour) {
          return (y > 0 && frame[y - 1][x] == colour) ||
                 (y + 1 < kScreenHeight && frame[y + 1][x] == colour);
        },
        [&](int x) { lines_[static_cast<std::size_t>(y * kScreenWidth + x)] |= kHorizontal; });
  }
  for (int x = 0; x < kScreenWidth; ++x) {
    markThinRuns(
        kScreenHeight, [&](int y) { return frame[y][x]; },
        [&](int y, std::uint8_t colour) {
          return (x > 0 && frame[y][x - 1] == colour) ||
                 (x + 1 < kScreenWidth && frame[y][x + 1] == colour);
        },
        [&](int y) { lines_[static_cast<std::size_t>(y * kScreenWidth + x)] |= kVertical; });
  }
}

ScreenCell CellMapper::graphicsCell(const VideoMemory& video, int row, int column) const {
  const int left = column * kCellWidth;
  const int top = row * kCellHeight;
  auto line = [&](int x, int y) { return lines_[static_cast<std::size_t>(y * kScreenWidth + x)]; };
  const TextViewCell& text = video.view[row][column];
  const int textColour = text.present ? (text.colour & 15) : -1;

  std::array<int, 16> background{};  // pixels that are neither ink nor outline
  std::array<int, 16> lineColours{};
  bool up = false, down = false, leftArm = false, rightArm = false;
  int longestInnerVertical = 0;  // vertical outline inside the cell, not leaving it
  int longestInnerHorizontal = 0;
  bool over = false, under = false;
  for (int dy = 0; dy < kCellHeight; ++dy) {
    const int y = top + dy;
    int rowLine = 0;
    for (int dx = 0; dx < kCellWidth; ++dx) {
      const int x = left + dx;
      const std::uint8_t colour = video.frame[y][x] & 15;
      const std::uint8_t mask = line(x, y);
      if (mask != 0) {
        ++lineColours[colour];
      } else if (colour != textColour) {
        ++background[colour];
      }
      if (mask & kHorizontal) {
        ++rowLine;
        if (dx == 0 && x > 0 && (line(x - 1, y) & kHorizontal)) leftArm = true;
        if (dx == kCellWidth - 1 && x + 1 < kScreenWidth && (line(x + 1, y) & kHorizontal))
          rightArm = true;
      }
      if (mask & kVertical) {
        if (dy == 0 && y > 0 && (line(x, y - 1) & kVertical)) up = true;
        if (dy == kCellHeight - 1 && y + 1 < kScreenHeight && (line(x, y + 1) & kVertical))
          down = true;
      }
    }
    // Only a line that runs on into a neighbouring cell is an outline; a
    // glyph's own stroke stays inside its cell.
    const bool runsOn =
        (left > 0 && (line(left - 1, y) & kHorizontal)) ||
        (left + kCellWidth < kScreenWidth && (line(left + kCellWidth, y) & kHorizontal));
    if (rowLine == kCellWidth && runsOn) {
      over = over || dy < 4;
      under = under || dy >= kCellHeight - 4;
    }
    longestInnerHorizontal = std::max(longestInnerHorizontal, rowLine);
  }
  for (int dx = 0; dx < kCellWidth; ++dx) {
    int run = 0;
    for (int dy = 0; dy < kCellHeight; ++dy) {
      run = (line(left + dx, top + dy) & kVertical) ? run + 1 : 0;
      longestInnerVertical = std::max(longestInnerVertical, run);
    }
  }

  const int lineColour = dominant(lineColours, textColour >= 0 ? textColour : 0);
  ScreenCell cell{};
  if (text.present) {
    cell.codepoint = cp437ToUnicode(text.character);
    cell.foreground = paletteRgb(video.palette[textColour]);
    cell.background = paletteRgb(video.palette[dominant(background, textColour)]);
    // An outline along the top or bottom of a text cell (the box around a
    // prompt) is kept as an over- or underline, so the text stays readable.
    cell.attributes =
        static_cast<std::uint8_t>((over ? kCellOverline : 0) | (under ? kCellUnderline : 0));
    return finished(cell);
  }
  const int fill = dominant(background, lineColour);
  cell.background = paletteRgb(video.palette[fill]);
  cell.foreground = paletteRgb(video.palette[lineColour]);
  if (!up && !down && longestInnerVertical >= kCellHeight / 2) {
    // The side of a box no taller than this cell: its top and bottom edges
    // are stubs, shown by the neighbouring cells.
    cell.codepoint = 0x2502;
  } else if (up || down || leftArm || rightArm) {
    cell.codepoint = boxCharacter(up, down, leftArm, rightArm);
  } else if (longestInnerHorizontal >= kCellWidth / 2) {
    cell.codepoint = 0x2500;
  } else if (longestInnerVertical >= kCellHeight / 4) {
    cell.codepoint = 0x2502;
  } else {
    cell.codepoint = U' ';
  }
  return finished(cell);
}

int CellMapper::map(const VideoMemory& video, ScreenGrid& cells) {
  if (isTextMode(video.mode)) {
    for (int row = 0; row < kTextRows; ++row) {
      for (int column = 0; column < kGridColumns; ++column) {
        const std::uint16_t entry = video.text[row][column];
        const std::uint8_t attribute = static_cast<std::uint8_t>(entry >> 8);
        ScreenCell cell{};
        cell.codepoint = cp437ToUnicode(static_cast<std::uint8_t>(entry & 0xFF));
        cell.foreground = paletteRgb(video.palette[attribute & 15]);
        cell.background = paletteRgb(video.palette[(attribute >> 4) & 7]);
        cell.attributes = (attribute & 0x80) ? kCellBlink : 0;
        cells[row][column] = finished(cell);
      }
    }
    return kTextRows;
  }
  findThinLines(video);
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      cells[row][column] = graphicsCell(video, row, column);
    }
  }
  return kGridRows;
}

void markPointer(ScreenGrid& cells, int rows, int x, int y) {
  const int row = y / kCellHeight;
  const int column = x / kCellWidth;
  if (row < 0 || row >= rows || column < 0 || column >= kGridColumns) {
    return;
  }
  ScreenCell& cell = cells[row][column];
  std::uint32_t foreground = cell.foreground;
  if (foreground == cell.background) {
    // Reversing a plain cell would show nothing: take the opposite of its colour.
    const std::uint32_t red = cell.background >> 16, green = (cell.background >> 8) & 0xFF,
                        blue = cell.background & 0xFF;
    foreground = (red * 3 + green * 6 + blue) / 10 >= 128 ? 0x000000 : 0xFFFFFF;
  }
  cell.foreground = cell.background;
  cell.background = foreground;
  if (isBlank(cell.codepoint) && (cell.attributes & (kCellUnderline | kCellOverline)) == 0) {
    cell.foreground = cell.background;
  }
}

}  // namespace kv

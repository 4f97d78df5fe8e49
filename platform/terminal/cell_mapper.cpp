#include "platform/terminal/cell_mapper.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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

CellMapper::CellMapper()
    : columns_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight),
      horizontal_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight),
      vertical_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {}

namespace {

// Beyond the screen's edge: no pixel there has any colour.
constexpr std::array<std::uint8_t, kScreenWidth> kOutside = [] {
  std::array<std::uint8_t, kScreenWidth> none{};
  none.fill(0xFF);
  return none;
}();

// The pixels are looked at eight at a time, as one word.
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;

std::uint64_t load(const std::uint8_t* pixels) {
  std::uint64_t word;
  std::memcpy(&word, pixels, sizeof word);
  return word;
}

// The top bit of each byte of the word that is zero, and no other bit.
std::uint64_t zeroBytes(std::uint64_t word) {
  return ~(((word & kLowBits) + kLowBits) | word | kLowBits);
}

// Where the run of line[start]'s colour that starts at start ends.
int runEnd(const std::uint8_t* line, int start, int length) {
  const std::uint64_t colour = kEveryByte * line[start];
  int end = start + 1;
  for (; end + 8 <= length; end += 8) {
    const std::uint64_t differing = load(line + end) ^ colour;
    if (differing != 0) {
      return end + std::countr_zero(differing) / 8;
    }
  }
  while (end < length && line[end] == line[start]) ++end;
  return end;
}

// Whether a run from start to end of one colour is thin: at most a quarter
// (and a little) of its pixels has that colour beside it across the line.
bool thinRun(const std::uint8_t* before, const std::uint8_t* after, int start, int end,
             std::uint8_t colour) {
  const int length = end - start;
  if (length < kShortestLine) {
    return false;
  }
  const int mostThick = (length + 8) / 4;
  const std::uint64_t pattern = kEveryByte * colour;
  int thick = 0;
  int i = start;
  for (; i + 8 <= end; i += 8) {
    const std::uint64_t same =
        (zeroBytes(load(before + i) ^ pattern) | zeroBytes(load(after + i) ^ pattern)) >> 7;
    thick += static_cast<int>((same * kEveryByte) >> 56);  // the sum of its bytes
    if (thick > mostThick) {
      return false;
    }
  }
  for (; i < end; ++i) {
    thick += (before[i] == colour) | (after[i] == colour);
  }
  return thick <= mostThick;
}

constexpr std::array<std::uint8_t, kScreenWidth> kNoMarks{};
constexpr std::array<std::uint8_t, kScreenWidth> kAllMarks = [] {
  std::array<std::uint8_t, kScreenWidth> all{};
  all.fill(1);
  return all;
}();

// Classifies again the runs of one colour along a line of pixels (of
// length pixels, with the lines on either side) that meet pixels from to
// to, and calls changed with each pixel whose mark (1: on a thin line)
// changed. A run is thin when (nearly) none of its pixels has its colour on
// either side across the line; corners and crossings are the few that do.
template <typename Changed>
void remarkRuns(const std::uint8_t* line, const std::uint8_t* before, const std::uint8_t* after,
                int length, int from, int to, std::uint8_t* marks, Changed changed) {
  from = std::max(from, 0);
  to = std::min(to, length - 1);
  // Whole runs only: a run's thinness depends on all of it.
  int start = from;
  while (start > 0 && line[start - 1] == line[start]) --start;
  while (start <= to) {
    const int end = runEnd(line, start, length);
    const std::uint8_t thin = thinRun(before, after, start, end, line[start]) ? 1 : 0;
    const std::size_t count = static_cast<std::size_t>(end - start);
    if (std::memcmp(marks + start, thin ? kAllMarks.data() : kNoMarks.data(), count) != 0) {
      for (int i = start; i < end; ++i) {
        if (marks[i] != thin) {
          marks[i] = thin;
          changed(i);
        }
      }
    }
    start = end;
  }
}

}  // namespace

void CellMapper::copyColumns(const VideoMemory& video, int row, int column) {
  for (int dx = 0; dx < kCellWidth; ++dx) {
    const int x = column * kCellWidth + dx;
    std::uint8_t* pixels = &columns_[static_cast<std::size_t>(x * kScreenHeight)];
    for (int dy = 0; dy < kCellHeight; ++dy) {
      const int y = row * kCellHeight + dy;
      pixels[y] = video.frame[y][x];
    }
  }
}

void CellMapper::remarkHorizontal(const VideoMemory& video, int y, int left, int right) {
  remarkRuns(video.frame[y], y > 0 ? video.frame[y - 1] : kOutside.data(),
             y + 1 < kScreenHeight ? video.frame[y + 1] : kOutside.data(), kScreenWidth, left,
             right, &horizontal_[static_cast<std::size_t>(y * kScreenWidth)],
             [this, y](int x) { noteLineChange(x, y); });
}

void CellMapper::remarkVertical(int x, int top, int bottom) {
  auto column = [this](int at) { return &columns_[static_cast<std::size_t>(at * kScreenHeight)]; };
  remarkRuns(column(x), x > 0 ? column(x - 1) : kOutside.data(),
             x + 1 < kScreenWidth ? column(x + 1) : kOutside.data(), kScreenHeight, top, bottom,
             &vertical_[static_cast<std::size_t>(x * kScreenHeight)],
             [this, x](int y) { noteLineChange(x, y); });
}

void CellMapper::findThinLines(const VideoMemory& video) {
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) copyColumns(video, row, column);
  }
  std::fill(horizontal_.begin(), horizontal_.end(), 0);
  std::fill(vertical_.begin(), vertical_.end(), 0);
  for (int y = 0; y < kScreenHeight; ++y) remarkHorizontal(video, y, 0, kScreenWidth - 1);
  for (int x = 0; x < kScreenWidth; ++x) remarkVertical(x, 0, kScreenHeight - 1);
  linesKnown_ = true;
}

void CellMapper::noteLineChange(int x, int y) {
  // A cell reads the lines of its own pixels and of the pixels next to it.
  auto note = [this](int px, int py) {
    if (px >= 0 && px < kScreenWidth && py >= 0 && py < kScreenHeight) {
      remap_[py / kCellHeight][px / kCellWidth] = true;
    }
  };
  note(x, y);
  note(x - 1, y);
  note(x + 1, y);
  note(x, y - 1);
  note(x, y + 1);
}

void CellMapper::updateThinLines(const VideoMemory& video, const ChangedCells& changes) {
  for (int row = changes.firstRow(); row >= 0 && row <= changes.lastRow(); ++row) {
    for (int column = std::max(changes.firstColumn(row), 0); column <= changes.lastColumn(row);
         ++column) {
      if (changes.cell(row, column)) {
        copyColumns(video, row, column);
        remap_[row][column] = true;
      }
    }
  }
  for (int row = changes.firstRow(); row >= 0 && row <= changes.lastRow();) {
    if (changes.firstColumn(row) < 0) {
      ++row;
      continue;
    }
    // Rows of changes one under another are taken together, so the runs
    // through all of them are looked at once.
    const int firstRow = row;
    int firstColumn = kGridColumns, lastColumn = -1;
    for (; row <= changes.lastRow() && changes.firstColumn(row) >= 0; ++row) {
      firstColumn = std::min(firstColumn, changes.firstColumn(row));
      lastColumn = std::max(lastColumn, changes.lastColumn(row));
    }
    // Whether a pixel is on a thin line depends on its run and on the pixels
    // beside the run: runs through the changed pixels or next to them.
    const int left = firstColumn * kCellWidth - 1;
    const int right = (lastColumn + 1) * kCellWidth;
    const int top = firstRow * kCellHeight - 1;
    const int bottom = row * kCellHeight;
    for (int y = std::max(top, 0); y <= std::min(bottom, kScreenHeight - 1); ++y) {
      remarkHorizontal(video, y, left, right);
    }
    for (int x = std::max(left, 0); x <= std::min(right, kScreenWidth - 1); ++x) {
      remarkVertical(x, top, bottom);
    }
  }
}

bool CellMapper::linesIn(int row, int column) const {
  const int left = column * kCellWidth;
  const int top = row * kCellHeight;
  std::uint64_t marks = 0;
  for (int y = top; y < top + kCellHeight; ++y) {
    marks |= load(&horizontal_[static_cast<std::size_t>(y * kScreenWidth + left)]);
  }
  for (int x = left; x < left + kCellWidth; ++x) {
    const std::uint8_t* pixels = &vertical_[static_cast<std::size_t>(x * kScreenHeight + top)];
    marks |= load(pixels) | load(pixels + 8);
  }
  return marks != 0;
}

namespace {

// A cell no thin line crosses: its character, or a blank, on the colour most
// of its other pixels have.
// The colour of the cell's pixels when they all have one (the most common
// cell: a blank on a background), else -1.
int soleColour(const VideoMemory& video, int row, int column) {
  const std::uint64_t first = kEveryByte * video.frame[row * kCellHeight][column * kCellWidth];
  for (int y = row * kCellHeight; y < (row + 1) * kCellHeight; ++y) {
    if (load(&video.frame[y][column * kCellWidth]) != first) {
      return -1;
    }
  }
  return static_cast<int>(first & 15);
}

ScreenCell plainCell(const VideoMemory& video, int row, int column) {
  const TextViewCell& text = video.view[row][column];
  const int textColour = text.present ? (text.colour & 15) : -1;
  int fill = soleColour(video, row, column);
  if (fill < 0) {
    std::array<int, 16> background{};
    for (int y = row * kCellHeight; y < (row + 1) * kCellHeight; ++y) {
      const std::uint8_t* pixels = &video.frame[y][column * kCellWidth];
      for (int dx = 0; dx < kCellWidth; ++dx) {
        const int colour = pixels[dx] & 15;
        if (colour != textColour) ++background[static_cast<std::size_t>(colour)];
      }
    }
    fill = dominant(background, text.present ? textColour : 0);
  }
  ScreenCell cell{};
  cell.codepoint = text.present ? cp437ToUnicode(text.character) : U' ';
  cell.background = paletteRgb(video.palette[fill]);
  if (text.present) {
    cell.foreground = paletteRgb(video.palette[textColour]);
  }
  return finished(cell);
}

}  // namespace

ScreenCell CellMapper::graphicsCell(const VideoMemory& video, int row, int column) const {
  const int left = column * kCellWidth;
  const int top = row * kCellHeight;
  const TextViewCell& text = video.view[row][column];
  const int textColour = text.present ? (text.colour & 15) : -1;
  if (!linesIn(row, column)) {
    return plainCell(video, row, column);
  }
  // The lines of the cell's pixels and of the pixels around it, gathered
  // once; beyond the screen there are none.
  std::uint8_t lines[kCellHeight + 2][kCellWidth + 2] = {};
  const int firstX = std::max(left - 1, 0), lastX = std::min(left + kCellWidth, kScreenWidth - 1);
  const int firstY = std::max(top - 1, 0), lastY = std::min(top + kCellHeight, kScreenHeight - 1);
  for (int y = firstY; y <= lastY; ++y) {
    const std::uint8_t* marks = &horizontal_[static_cast<std::size_t>(y * kScreenWidth)];
    for (int x = firstX; x <= lastX; ++x) lines[y - top + 1][x - left + 1] = marks[x] * kHorizontal;
  }
  for (int x = firstX; x <= lastX; ++x) {
    const std::uint8_t* marks = &vertical_[static_cast<std::size_t>(x * kScreenHeight)];
    for (int y = firstY; y <= lastY; ++y) {
      lines[y - top + 1][x - left + 1] |= static_cast<std::uint8_t>(marks[y] * kVertical);
    }
  }
  auto line = [&lines](int dx, int dy) { return lines[dy + 1][dx + 1]; };

  std::array<int, 16> background{};  // pixels that are neither ink nor outline
  std::array<int, 16> lineColours{};
  bool up = false, down = false, leftArm = false, rightArm = false;
  int longestInnerVertical = 0;  // vertical outline inside the cell, not leaving it
  int longestInnerHorizontal = 0;
  bool over = false, under = false;
  for (int dy = 0; dy < kCellHeight; ++dy) {
    const std::uint8_t* pixels = &video.frame[top + dy][left];
    int rowLine = 0;
    for (int dx = 0; dx < kCellWidth; ++dx) {
      const std::uint8_t colour = pixels[dx] & 15;
      const std::uint8_t mask = line(dx, dy);
      if (mask != 0) {
        ++lineColours[colour];
      } else if (colour != textColour) {
        ++background[colour];
      }
      if (mask & kHorizontal) {
        ++rowLine;
      }
    }
    if (line(0, dy) & line(-1, dy) & kHorizontal) leftArm = true;
    if (line(kCellWidth - 1, dy) & line(kCellWidth, dy) & kHorizontal) rightArm = true;
    // Only a line that runs on into a neighbouring cell is an outline; a
    // glyph's own stroke stays inside its cell.
    const bool runsOn = ((line(-1, dy) | line(kCellWidth, dy)) & kHorizontal) != 0;
    if (rowLine == kCellWidth && runsOn) {
      over = over || dy < 4;
      under = under || dy >= kCellHeight - 4;
    }
    longestInnerHorizontal = std::max(longestInnerHorizontal, rowLine);
  }
  for (int dx = 0; dx < kCellWidth; ++dx) {
    if (line(dx, 0) & line(dx, -1) & kVertical) up = true;
    if (line(dx, kCellHeight - 1) & line(dx, kCellHeight) & kVertical) down = true;
    int run = 0;
    for (int dy = 0; dy < kCellHeight; ++dy) {
      run = (line(dx, dy) & kVertical) ? run + 1 : 0;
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

namespace {

ScreenCell textCell(const VideoMemory& video, int row, int column) {
  const std::uint16_t entry = video.text[row][column];
  const std::uint8_t attribute = static_cast<std::uint8_t>(entry >> 8);
  ScreenCell cell{};
  cell.codepoint = cp437ToUnicode(static_cast<std::uint8_t>(entry & 0xFF));
  cell.foreground = paletteRgb(video.palette[attribute & 15]);
  cell.background = paletteRgb(video.palette[(attribute >> 4) & 7]);
  cell.attributes = (attribute & 0x80) ? kCellBlink : 0;
  return finished(cell);
}

}  // namespace

int CellMapper::map(const VideoMemory& video, ScreenGrid& cells) {
  std::memset(remap_, 0, sizeof remap_);
  if (isTextMode(video.mode)) {
    linesKnown_ = false;
    for (int row = 0; row < kTextRows; ++row) {
      for (int column = 0; column < kGridColumns; ++column) {
        cells[row][column] = textCell(video, row, column);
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
  std::memset(remap_, 0, sizeof remap_);
  return kGridRows;
}

int CellMapper::mapChanges(const VideoMemory& video, const ChangedCells& changes,
                           ScreenGrid& cells) {
  if (isTextMode(video.mode)) {
    linesKnown_ = false;
    for (int row = changes.firstRow();
         row >= 0 && row <= std::min(changes.lastRow(), kTextRows - 1); ++row) {
      for (int column = 0; column < kGridColumns; ++column) {
        if (changes.cell(row, column)) cells[row][column] = textCell(video, row, column);
      }
    }
    return kTextRows;
  }
  if (!linesKnown_ || changes.all()) {
    return map(video, cells);
  }
  if (!changes.any()) {
    return kGridRows;
  }
  updateThinLines(video, changes);
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      if (remap_[row][column]) {
        cells[row][column] = graphicsCell(video, row, column);
        remap_[row][column] = false;
      }
    }
  }
  return kGridRows;
}

std::uint32_t contrastTo(std::uint32_t rgb) {
  const std::uint32_t red = rgb >> 16, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
  return (red * 3 + green * 6 + blue) / 10 >= 128 ? 0x000000 : 0xFFFFFF;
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
    foreground = contrastTo(cell.background);
  }
  cell.foreground = cell.background;
  cell.background = foreground;
  if (isBlank(cell.codepoint) && (cell.attributes & (kCellUnderline | kCellOverline)) == 0) {
    cell.foreground = cell.background;
  }
}

}  // namespace kv

/*
 * Changes video memory as modes are set and characters, fills and scrolls arrive. In graphics mode
 * characters become pixels, and a parallel text view remembers which character each cell holds
 * until fills cover enough of it; in the text modes characters go to the text buffer instead. The
 * outer functions clip coordinates to the grid or screen, and the inner helpers rely on that.
 * Changes are noted through the generation counter; a TeletypeRun gathers its own and notes them
 * together when it is destroyed.
 */
#include "platform/video/screen.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "platform/video/video_changes.h"

namespace kv {

namespace {

constexpr std::uint16_t kBlankText = 0x0720;  // a blank in light grey on black
constexpr std::uint16_t kDefaultCursorShape = 0x0607;

// Red sits in the low byte and blue in the third, the reverse of 0xRRGGBB: rgb(42, 21, 0) is
// 0x00152A.
constexpr std::uint32_t rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return blue << 16 | green << 8 | red;
}

constexpr std::uint32_t kDefaultPalette[16] = {
    rgb(0, 0, 0),    rgb(0, 0, 42),   rgb(0, 42, 0),   rgb(0, 42, 42),
    rgb(42, 0, 0),   rgb(42, 0, 42),  rgb(42, 21, 0),  rgb(42, 42, 42),
    rgb(21, 21, 21), rgb(21, 21, 63), rgb(21, 63, 21), rgb(21, 63, 63),
    rgb(63, 21, 21), rgb(63, 21, 63), rgb(63, 63, 21), rgb(63, 63, 63),
};

// The pixels of one cell row from bit `first` to bit `last` (0 = leftmost).
std::uint8_t columnMask(int first, int last) {
  // Bit 7 is the leftmost pixel: first 2 and last 5 give 0x3F & 0x3FC = 0x3C, the four middle
  // pixels.
  return static_cast<std::uint8_t>((0xFFu >> first) & (0xFFu << (7 - last)));
}

void forgetCell(TextViewCell& cell) { cell = TextViewCell{}; }

// A clear or fill covered part of the cell: once half or more of the pixels
// that stand for its character are covered, the character is gone.
void wearCell(TextViewCell& cell, int firstRow, int lastRow, std::uint8_t columns) {
  if (!cell.present) {
    return;
  }
  int intact = 0;
  for (int row = 0; row < kCellHeight; ++row) {
    if (row >= firstRow && row <= lastRow) {
      // Cleared bits stay cleared, so the wear of several small fills adds up, and covering the
      // same pixel twice counts once.
      cell.intact[row] &= static_cast<std::uint8_t>(~columns);
    }
    intact += std::popcount(cell.intact[row]);
  }
  // With 40 tracked pixels the character survives 19 covered ones (38 < 40) and goes at 20.
  if (2 * (cell.trackedPixels - intact) >= cell.trackedPixels) {
    forgetCell(cell);
  }
}

void wearTextView(VideoMemory& video, const PixelRect& area) {
  for (int row = area.top / kCellHeight; row <= area.bottom / kCellHeight; ++row) {
    int cellTop = row * kCellHeight;
    int firstRow = std::max(area.top, cellTop) - cellTop;
    int lastRow = std::min(area.bottom, cellTop + kCellHeight - 1) - cellTop;
    for (int column = area.left / kCellWidth; column <= area.right / kCellWidth; ++column) {
      int cellLeft = column * kCellWidth;
      std::uint8_t columns = columnMask(std::max(area.left, cellLeft) - cellLeft,
                                        std::min(area.right, cellLeft + kCellWidth - 1) - cellLeft);
      wearCell(video.view[row][column], firstRow, lastRow, columns);
    }
  }
}

void drawGlyph(VideoMemory& video, int row, int column, std::uint8_t character,
               std::uint8_t colour) {
  const std::uint8_t* glyph = glyphRows(character);
  TextViewCell& cell = video.view[row][column];
  cell.character = character;
  cell.colour = colour;
  cell.present = 1;
  int ink = 0;
  for (int line = 0; line < kCellHeight; ++line) {
    std::uint8_t* pixels = &video.frame[row * kCellHeight + line][column * kCellWidth];
    for (int x = 0; x < kCellWidth; ++x) {
      // Pixels outside the glyph are set to 0, so a character replaces whatever was drawn in its
      // cell.
      pixels[x] = (glyph[line] & (0x80 >> x)) ? colour : 0;
    }
    // Only the glyph's own pixels are tracked; a fill that touches just the background around them
    // wears nothing.
    cell.intact[line] = glyph[line];
    ink += std::popcount(glyph[line]);
  }
  if (ink == 0) {
    // A blank is still a character there; it goes when most of its cell does.
    std::memset(cell.intact, 0xFF, sizeof cell.intact);
    ink = kCellWidth * kCellHeight;
  }
  cell.trackedPixels = static_cast<std::uint8_t>(ink);
}

// The rows of a scroll: kept rows move from `from` to `to`, `lines` rows
// from `vacated` on are emptied.
struct ScrollRows {
  int kept;
  int from;
  int to;
  int vacated;
};

// Needs 1 <= lines <= height. Rows 0 to 24 scrolled up by 3 keep 22 rows, move from 3 to 0 and
// vacate from row 22; scrolled down they move from 0 to 3 and vacate from row 0.
ScrollRows scrollRows(int top, int bottom, int lines, bool up) {
  return {bottom - top + 1 - lines, up ? top + lines : top, up ? top : top + lines,
          up ? bottom - lines + 1 : top};
}

bool wholeRows(int left, int right) { return left == 0 && right == kGridColumns - 1; }

// The control codes the teletype acts on rather than shows.
bool actedOn(std::uint8_t character) {
  // Has to agree with the cases in put(): a code handled only there would be drawn as a character
  // when it came through write().
  return character == '\a' || character == '\b' || character == '\r' || character == '\n';
}

void scrollPixels(VideoMemory& video, int top, int left, int bottom, int right, int lines, bool up,
                  std::uint8_t colour) {
  const ScrollRows rows = scrollRows(top, bottom, lines, up);
  if (wholeRows(left, right)) {
    // Whole rows lie one after another: each part moves or empties at once.
    constexpr int kRowPixels = kCellHeight * kScreenWidth;
    std::uint8_t* frame = &video.frame[0][0];
    TextViewCell* view = &video.view[0][0];
    // The source and target rows overlap whenever more rows are kept than scrolled, hence memmove.
    std::memmove(frame + rows.to * kRowPixels, frame + rows.from * kRowPixels,
                 static_cast<std::size_t>(rows.kept) * kRowPixels);
    // The view moves in step with the pixels, so each character keeps the wear it has already
    // taken.
    std::memmove(view + rows.to * kGridColumns, view + rows.from * kGridColumns,
                 sizeof(TextViewCell) * kGridColumns * rows.kept);
    std::memset(frame + rows.vacated * kRowPixels, colour,
                static_cast<std::size_t>(lines) * kRowPixels);
    // Emptied cells know no character.
    std::memset(view + rows.vacated * kGridColumns, 0, sizeof(TextViewCell) * kGridColumns * lines);
    return;
  }
  int height = bottom - top + 1;
  int x = left * kCellWidth;
  int width = (right - left + 1) * kCellWidth;
  int kept = height - lines;
  // Copying starts at the edge the rows move towards, so a row is read before it is overwritten.
  // Rows 5 to 8 go up by one as 6 to 5, 7 to 6, 8 to 7, and down as 7 to 8, 6 to 7, 5 to 6.
  for (int i = 0; i < kept; ++i) {
    int to = up ? top + i : bottom - i;
    int from = up ? to + lines : to - lines;
    for (int line = 0; line < kCellHeight; ++line) {
      std::memmove(&video.frame[to * kCellHeight + line][x],
                   &video.frame[from * kCellHeight + line][x], width);
    }
    std::memmove(&video.view[to][left], &video.view[from][left],
                 (right - left + 1) * sizeof(TextViewCell));
  }
  // The count carries on in the same direction, which leads to the vacated rows: row 8 when rows 5
  // to 8 went up by one, row 5 when they went down.
  for (int i = kept; i < height; ++i) {
    int row = up ? top + i : bottom - i;
    for (int line = 0; line < kCellHeight; ++line) {
      std::memset(&video.frame[row * kCellHeight + line][x], colour, width);
    }
    for (int column = left; column <= right; ++column) {
      forgetCell(video.view[row][column]);
    }
  }
}

void scrollText(VideoMemory& video, int top, int left, int bottom, int right, int lines, bool up,
                std::uint8_t attribute) {
  // The attribute is the high byte of a text cell and the character the low one: attribute 0x07
  // gives 0x0720.
  const auto blank = static_cast<std::uint16_t>(' ' | attribute << 8);
  if (wholeRows(left, right)) {
    const ScrollRows rows = scrollRows(top, bottom, lines, up);
    std::uint16_t* text = &video.text[0][0];
    std::memmove(text + rows.to * kGridColumns, text + rows.from * kGridColumns,
                 sizeof(std::uint16_t) * kGridColumns * rows.kept);
    for (int row = rows.vacated; row < rows.vacated + lines; ++row) {
      std::fill_n(video.text[row], kGridColumns, blank);  // a count known here: wide stores
    }
    return;
  }
  int height = bottom - top + 1;
  int kept = height - lines;
  // The same edge-first order as in scrollPixels(), for the same reason.
  for (int i = 0; i < kept; ++i) {
    int to = up ? top + i : bottom - i;
    int from = up ? to + lines : to - lines;
    std::memmove(&video.text[to][left], &video.text[from][left],
                 (right - left + 1) * sizeof(std::uint16_t));
  }
  for (int i = kept; i < height; ++i) {
    int row = up ? top + i : bottom - i;
    std::fill(&video.text[row][left], &video.text[row][right] + 1, blank);
  }
}

}  // namespace

std::uint32_t paletteRgb(std::uint32_t paletteValue) {
  // Scales 0..63 to 0..255, with 31 added to round to nearest: 42 gives 10741 / 63 = 170, and 63
  // gives exactly 255. Bits above the six of a component are masked off.
  auto widen = [&](int shift) { return ((paletteValue >> shift & 0x3F) * 255 + 31) / 63; };
  return widen(0) << 16 | widen(8) << 8 | widen(16);
}

bool isTextMode(int mode) { return mode == kTextModeMono || mode == kTextModeColour; }

int textRows(int mode) { return isTextMode(mode) ? kTextRows : kGridRows; }

namespace {

// All of a mode but the frame and the text view.
void startMode(VideoMemory& video, int mode) {
  video.mode = static_cast<std::uint8_t>(mode);
  video.activePage = 0;
  std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), video.palette);
  // Zeroing homes the cursor of each page, not just of the active one.
  std::memset(video.cursor, 0, sizeof video.cursor);
  video.cursorShape = kDefaultCursorShape;
  video.cursorVisible = 1;
  // The text buffer is blanked for the graphics mode too, though its characters are not drawn from
  // there.
  std::fill(&video.text[0][0], &video.text[0][0] + kTextRows * kGridColumns, kBlankText);
  markScreenChanged(video);
}

}  // namespace

bool setMode(VideoMemory& video, int mode) {
  // The mode is tested before anything is written, so a refused mode leaves the screen untouched.
  if (mode != kGraphicsMode && !isTextMode(mode)) {
    return false;
  }
  std::memset(video.frame, 0, sizeof video.frame);
  std::memset(video.view, 0, sizeof video.view);
  startMode(video, mode);
  return true;
}

void setModeOnZeroedMemory(VideoMemory& video, int mode) {
  // Writing zeros over the frame would only fault in its pages.
  startMode(video, mode);
}

// Rectangles that do not meet give left > right or top > bottom, which empty() reports: columns 0
// to 10 and 20 to 30 give left 20, right 10.
PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

void fillPixels(VideoMemory& video, PixelRect area, std::uint8_t colour, TextViewEffect effect) {
  // Clipping comes first, because the loop below indexes the frame with these bounds unchecked.
  area = intersect(area, kWholeScreen);
  if (area.empty()) {
    return;
  }
  for (int y = area.top; y <= area.bottom; ++y) {
    std::memset(&video.frame[y][area.left], colour & 15, area.right - area.left + 1);
  }
  if (effect == TextViewEffect::wearsAway) {
    wearTextView(video, area);
  }
  // Dividing both inclusive edges marks partly covered cells as well: pixel columns 10 to 17 mark
  // cell columns 1 and 2.
  markCellsChanged(video, {area.top / kCellHeight, area.left / kCellWidth,
                           area.bottom / kCellHeight, area.right / kCellWidth});
}

void writeCell(VideoMemory& video, int row, int column, std::uint8_t character,
               std::uint8_t attribute) {
  // The row limit depends on the mode: row 27 is drawn in graphics mode and ignored in the text
  // modes.
  if (row < 0 || row >= textRows(video.mode) || column < 0 || column >= kGridColumns) {
    return;
  }
  if (isTextMode(video.mode)) {
    video.text[row][column] = static_cast<std::uint16_t>(character | attribute << 8);
  } else {
    drawGlyph(video, row, column, character, attribute & 15);
  }
  markCellsChanged(video, {row, column, row, column});
}

void scrollCells(VideoMemory& video, int top, int left, int bottom, int right, int lines, bool up,
                 std::uint8_t fillAttribute) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, textRows(video.mode) - 1);
  right = std::min(right, kGridColumns - 1);
  if (top > bottom || left > right) {
    return;
  }
  int height = bottom - top + 1;
  // The height is that of the clipped area: in a text mode rows 20 to 40 become 20 to 24, so 8
  // lines become 5. Keeping lines within 1 to height matters, as the helpers would otherwise turn
  // a negative count of kept rows into a huge copy size.
  if (lines <= 0 || lines > height) {
    lines = height;
  }
  if (isTextMode(video.mode)) {
    scrollText(video, top, left, bottom, right, lines, up, fillAttribute);
  } else {
    scrollPixels(video, top, left, bottom, right, lines, up, fillAttribute & 15);
  }
  markCellsChanged(video, {top, left, bottom, right});
}

void teletype(VideoMemory& video, int page, std::uint8_t character, std::uint8_t colour) {
  // The temporary run is destroyed at the end of this statement, so the cursor and the change are
  // stored before teletype() returns.
  TeletypeRun(video, page, colour).put(character);
}

// Mode and active page are read once here, so neither may change during the run. The position is
// worked on in row_ and column_ and reaches the page's cursor only in the destructor. A stored
// position beyond the grid is pulled in, such as row 29 to row 24 in a text mode.
TeletypeRun::TeletypeRun(VideoMemory& video, int page, std::uint8_t colour)
    : video_(video),
      cursor_(video.cursor[page]),
      rows_(textRows(video.mode)),
      shown_(page == video.activePage),
      textMode_(isTextMode(video.mode)),
      colour_(colour),
      row_(std::min<int>(cursor_.row, rows_ - 1)),
      column_(std::min<int>(cursor_.column, kGridColumns - 1)) {}

void TeletypeRun::put(std::uint8_t character) {
  used_ = true;
  switch (character) {
    case '\a':
      break;
    case '\b':
      // Backspace only moves the cursor: it erases nothing and stops at column 0 rather than going
      // back a row.
      column_ = std::max(column_ - 1, 0);
      break;
    case '\r':
      column_ = 0;
      break;
    case '\n':
      // A line feed keeps the column; going to the start of the line takes a carriage return as
      // well.
      nextRow();
      break;
    default:
      writeStretch(reinterpret_cast<const char*>(&character), 1);
      break;
  }
}

void TeletypeRun::write(const char* text, std::size_t length) {
  std::size_t at = 0;
  while (at < length) {
    if (actedOn(static_cast<std::uint8_t>(text[at]))) {
      put(static_cast<std::uint8_t>(text[at++]));
      continue;
    }
    // The index in text at which the current row is full. On an 80-column grid 200 plain
    // characters from column 70 go out as stretches of 10, 80, 80 and 30.
    const std::size_t room = at + static_cast<std::size_t>(kGridColumns - column_);
    std::size_t end = at + 1;
    while (end < length && end < room && !actedOn(static_cast<std::uint8_t>(text[end]))) {
      ++end;
    }
    writeStretch(text + at, end - at);
    at = end;
  }
}

void TeletypeRun::writeStretch(const char* text, std::size_t length) {
  used_ = true;
  const int count = static_cast<int>(length);
  // A page that is not shown has no cells stored here, so its text only moves its cursor.
  if (shown_) {
    if (textMode_) {
      std::uint16_t* cells = &video_.text[row_][column_];
      for (int i = 0; i < count; ++i) {
        // The BIOS keeps each cell's attribute.
        cells[i] =
            static_cast<std::uint16_t>((cells[i] & 0xFF00) | static_cast<std::uint8_t>(text[i]));
      }
    } else {
      for (int i = 0; i < count; ++i) {
        drawGlyph(video_, row_, column_ + i, static_cast<std::uint8_t>(text[i]), colour_ & 15);
      }
    }
    const int last = column_ + count - 1;
    if (writtenRows_ > 0 && written_[writtenRows_ - 1].row == row_) {
      Written& span = written_[writtenRows_ - 1];
      // A span may take in cells that were not written: columns 10 to 14, a carriage return and
      // then columns 0 to 2 give 0 to 14. That costs some needless stamps but misses no change.
      span.first = std::min(span.first, column_);
      span.last = std::max(span.last, last);
    } else if (!scrolled_) {
      written_[writtenRows_++] = {row_, column_, last};
    }
  }
  column_ += count;
  // The wrap happens as soon as the last column is filled, so column_ is a valid column whenever a
  // stretch starts, and filling the bottom right cell scrolls at once.
  if (column_ == kGridColumns) {
    column_ = 0;
    nextRow();
  }
}

void TeletypeRun::nextRow() {
  if (++row_ < rows_) {
    return;
  }
  // At the bottom the cursor stays on the last row and the contents move instead; for a page that
  // is not shown only the cursor is held there.
  row_ = rows_ - 1;
  if (!shown_) {
    return;
  }
  if (textMode_) {
    scrollText(video_, 0, 0, rows_ - 1, kGridColumns - 1, 1, true, 0x07);
  } else {
    scrollPixels(video_, 0, 0, rows_ - 1, kGridColumns - 1, 1, true, 0);
  }
  // The scroll helpers note no change themselves, so this flag is what makes the destructor stamp
  // the grid.
  scrolled_ = true;
}

TeletypeRun::~TeletypeRun() {
  if (!used_) {
    return;
  }
  cursor_.row = static_cast<std::uint8_t>(row_);
  cursor_.column = static_cast<std::uint8_t>(column_);
  // One step of the generation covers the whole run. It is taken even if only the cursor moved or
  // the page is not shown, while a run that was given nothing leaves it alone.
  const std::uint32_t generation = ++video_.generation;
  if (scrolled_) {
    // A scroll changed every cell of the grid.
    stampCells(video_, {0, 0, rows_ - 1, kGridColumns - 1}, generation);
    return;
  }
  for (int i = 0; i < writtenRows_; ++i) {
    stampCells(video_, {written_[i].row, written_[i].first, written_[i].row, written_[i].last},
               generation);
  }
}

void setCursorShape(VideoMemory& video, std::uint16_t shape) {
  video.cursorShape = shape;
  // Shape 0x0607 has start-line bits 00 and shows the cursor; 0x2607 has 01 and hides it. The
  // value 11, as in 0x6607, does not hide it.
  video.cursorVisible = (shape >> 8 & 0x60) != 0x20;
  // No cell changed, so only the generation moves on and no cell is stamped.
  ++video.generation;
}

// Palette, cursors and mode stay as they are, unlike in setMode().
void clearWholeScreen(VideoMemory& video) {
  if (isTextMode(video.mode)) {
    std::fill(&video.text[0][0], &video.text[0][0] + kTextRows * kGridColumns, kBlankText);
  } else {
    std::memset(video.frame, 0, sizeof video.frame);
    std::memset(video.view, 0, sizeof video.view);
  }
  markScreenChanged(video);
}

TextViewCell viewCell(const VideoMemory& video, int row, int column) {
  if (!isTextMode(video.mode)) {
    return video.view[row][column];
  }
  TextViewCell cell{};
  // The text modes fill fewer rows than the grid has; a cell in the rows below comes back empty,
  // with present 0.
  if (row < kTextRows) {
    std::uint16_t value = video.text[row][column];
    cell.character = static_cast<std::uint8_t>(value & 0xFF);
    // Only the foreground half of the attribute is kept: 0x1F41 gives character 0x41 in colour 15,
    // and the background 1 is dropped.
    cell.colour = static_cast<std::uint8_t>(value >> 8 & 15);
    cell.present = 1;
  }
  return cell;
}

}  // namespace kv

/*
 * Keeps a scaled RGB copy of the screen and repaints only the rows that need it. Each update picks
 * the rows to paint by comparing video memory with a copy kept from the previous update, adds
 * those the pointer leaves or covers, paints them, draws the pointer on top and then refreshes the
 * copy. The rows painted are returned as bands in canvas coordinates, while all the work before
 * that counts in unscaled screen rows.
 */
#include "platform/window/frame_canvas.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/video/screen.h"
#include "platform/video/video_changes.h"

namespace kv {

namespace {

// The driver's arrow in the graphics mode, its tip the pointer's position:
// B in colour 0, W in colour 15, blanks leave the screen.
constexpr std::string_view kArrow[] = {
    "B",         "BB",        "BWB",        "BWWB",        "BWWWB",     "BWWWWB",   "BWWWWWB",
    "BWWWWWWB",  "BWWWWWWWB", "BWWWWWWWWB", "BWWWWWBBBBB", "BWWBWWB",   "BWB BWWB", "BB  BWWB",
    "B    BWWB", "     BWWB", "      BWWB", "      BWWB",  "       BB",
};
constexpr int kArrowHeight = static_cast<int>(std::size(kArrow));

// A text mode's 400 rows sit in the middle of the 480, black above and below.
int shownTop(int mode) { return (kScreenHeight - shownHeight(mode)) / 2; }

}  // namespace

// scale_ has to stay declared ahead of pixels_, because width() and height() read it while pixels_
// is being sized.
FrameCanvas::FrameCanvas(int scale)
    : scale_(std::max(scale, 1)),
      pixels_(static_cast<std::size_t>(width()) * height()),
      frame_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight),
      text_(static_cast<std::size_t>(kTextRows) * kGridColumns) {}

std::vector<bool> FrameCanvas::changedRows(const VideoMemory& video) const {
  std::vector<bool> rows(kScreenHeight, false);
  // Video memory says which cells were written since the canvas was painted;
  // only their rows are compared with what was painted.
  const ChangedCells changed(video, generation_);
  if (!changed.any()) {
    return rows;
  }
  const bool text = isTextMode(video.mode);
  const int top = text ? shownTop(video.mode) : 0;
  const int cellRows = text ? kTextRows : kGridRows;
  // The text buffer and its copy end at row 25, so stamps on the grid rows below must not be
  // followed in a text mode.
  for (int row = changed.firstRow(); row <= changed.lastRow() && row < cellRows; ++row) {
    if (changed.firstColumn(row) < 0) {
      continue;
    }
    if (text) {
      // A cell rewritten with the value it already had is stamped but compares equal, so nothing
      // is repainted. A real difference marks all the lines of its text row: row 2 gives screen
      // rows 72 to 87, after the 40 black ones.
      if (std::memcmp(video.text[row], &text_[static_cast<std::size_t>(row) * kGridColumns],
                      sizeof video.text[row]) != 0) {
        std::fill_n(rows.begin() + top + row * kCellHeight, kCellHeight, true);
      }
      continue;
    }
    // Graphics rows are compared one by one, so a stamped cell may mark just one of its 16 rows.
    for (int y = row * kCellHeight; y < (row + 1) * kCellHeight; ++y) {
      rows[y] = std::memcmp(video.frame[y], &frame_[static_cast<std::size_t>(y) * kScreenWidth],
                            kScreenWidth) != 0;
    }
  }
  return rows;
}

RowBand FrameCanvas::pointerRows(const Pointer& pointer, int mode) const {
  if (!pointer.shown) {
    // An empty band, so the fills and the loop in update do nothing for a hidden pointer.
    return {0, 0};
  }
  if (isTextMode(mode)) {
    // The division rounds down to the start of a cell: y = 37 gives 32, plus 40 is row 72.
    const int top = shownTop(mode) + pointer.y / kCellHeight * kCellHeight;
    return {top, top + kCellHeight};
  }
  return {pointer.y, std::min(pointer.y + kArrowHeight, kScreenHeight)};
}

// x and y are screen pixels; each becomes a square of scale_ by scale_ canvas pixels.
void FrameCanvas::fillBlock(int x, int y, std::uint32_t colour) {
  for (int dy = 0; dy < scale_; ++dy) {
    std::uint32_t* row = &pixels_[static_cast<std::size_t>(y * scale_ + dy) * width() + x * scale_];
    std::fill_n(row, scale_, colour);
  }
}

// At scale 2, screen row 3 fills canvas rows 6 and 7. This overwrites any pointer pixels there,
// which is how an old pointer is erased.
void FrameCanvas::paintRow(const VideoMemory& video, int y) {
  const int top = shownTop(video.mode);
  std::uint32_t row[kScreenWidth];
  if (y >= top && y < top + shownHeight(video.mode)) {
    shownRow(video, y - top, row);
  } else {
    std::fill(std::begin(row), std::end(row), 0);
  }
  // The first canvas row of it, then copies of that row below.
  std::uint32_t* first = &pixels_[static_cast<std::size_t>(y * scale_) * width()];
  std::uint32_t* out = first;
  for (const std::uint32_t pixel : row) {
    out = std::fill_n(out, scale_, pixel);
  }
  for (int copy = 1; copy < scale_; ++copy) {
    std::memcpy(first + static_cast<std::size_t>(copy) * width(), first,
                static_cast<std::size_t>(width()) * sizeof *first);
  }
}

void FrameCanvas::paintPointer(const VideoMemory& video) {
  const std::uint32_t black = paletteRgb(video.palette[0]);
  const std::uint32_t white = paletteRgb(video.palette[15]);
  if (isTextMode(video.mode)) {
    // The cell under the pointer in reverse: its colours swapped.
    const int row = pointer_.y / kCellHeight;
    const int column = pointer_.x / kCellWidth;
    const std::uint16_t cell = video.text[row][column];
    const std::uint32_t ink = paletteRgb(video.palette[cell >> 12 & 7]);
    const std::uint32_t paper = paletteRgb(video.palette[cell >> 8 & 15]);
    const int top = shownTop(video.mode) + row * kCellHeight;
    for (int line = 0; line < kCellHeight; ++line) {
      const std::uint8_t glyph = glyphRows(cell & 0xFF)[line];
      for (int bit = 0; bit < kCellWidth; ++bit) {
        fillBlock(column * kCellWidth + bit, top + line, glyph & (0x80 >> bit) ? ink : paper);
      }
    }
    return;
  }
  // The arrow is cut off at the right and bottom edges, matching the clipped band from
  // pointerRows.
  for (int line = 0; line < kArrowHeight && pointer_.y + line < kScreenHeight; ++line) {
    for (std::size_t at = 0; at < kArrow[line].size(); ++at) {
      const int x = pointer_.x + static_cast<int>(at);
      if (x < kScreenWidth && kArrow[line][at] != ' ') {
        fillBlock(x, pointer_.y + line, kArrow[line][at] == 'B' ? black : white);
      }
    }
  }
}

void FrameCanvas::remember(const VideoMemory& video, const std::vector<bool>& rows) {
  generation_ = video.generation;
  mode_ = video.mode;
  std::memcpy(palette_, video.palette, sizeof palette_);
  // Only the rows that differ: the others are already as they are.
  for (int y = 0; y < kScreenHeight; ++y) {
    // In a text mode frame_ may fall behind video.frame, but a mode switch marks every row, which
    // renews it before it is compared again.
    if (rows[y]) {
      std::memcpy(&frame_[static_cast<std::size_t>(y) * kScreenWidth], video.frame[y],
                  kScreenWidth);
    }
  }
  std::memcpy(text_.data(), video.text, text_.size() * sizeof text_[0]);
}

std::vector<RowBand> FrameCanvas::update(const VideoMemory& video, const MouseDriver& mouse) {
  const Pointer pointer{mouse.installed != 0 && mouse.visibility > 0,
                        std::clamp<int>(mouse.x, 0, kMouseMaxX),
                        std::clamp<int>(mouse.y, 0, kMouseMaxY)};
  // This comes before the mode and palette are compared, so a change to either is noticed only if
  // it also counted a generation.
  if (painted_ && video.generation == generation_ && pointer == pointer_) {
    return {};  // the cost of a look at an unchanged screen
  }
  // The canvas holds finished RGB values, so a new palette alters pixels whose indexes stayed the
  // same.
  const bool all = !painted_ || mode_ != video.mode ||
                   std::memcmp(palette_, video.palette, sizeof palette_) != 0;
  std::vector<bool> rows = all ? std::vector<bool>(kScreenHeight, true) : changedRows(video);
  const RowBand covered = pointerRows(pointer, video.mode);
  bool pointerDue = pointer != pointer_ && pointer.shown;
  if (pointer != pointer_) {
    // The old pointer was painted under mode_, which may differ from the current mode and place it
    // on other rows.
    const RowBand before = pointerRows(pointer_, mode_);
    std::fill(rows.begin() + before.top, rows.begin() + before.bottom, true);
  }
  // A pointer that stayed put must still be drawn again when a row beneath it is repainted.
  for (int y = covered.top; y < covered.bottom && !pointerDue; ++y) {
    pointerDue = rows[y];
  }
  if (pointerDue) {
    // All its rows are marked, so the pointer goes onto fresh pixels and every row it touches is
    // in the returned bands.
    std::fill(rows.begin() + covered.top, rows.begin() + covered.bottom, true);
  }

  for (int y = 0; y < kScreenHeight; ++y) {
    if (rows[y]) {
      paintRow(video, y);
    }
  }
  // Set only after the old position has served to erase the pointer, and before paintPointer,
  // which reads it.
  pointer_ = pointer;
  if (pointerDue) {
    paintPointer(video);
  }
  remember(video, rows);
  painted_ = true;

  std::vector<RowBand> bands;
  for (int y = 0; y < kScreenHeight; ++y) {
    if (!rows[y]) {
      continue;
    }
    // Adjacent rows join into one band: at scale 2, rows 3, 4 and 6 give 6 to 10 and 12 to 14.
    if (!bands.empty() && bands.back().bottom == y * scale_) {
      bands.back().bottom = (y + 1) * scale_;
    } else {
      bands.push_back({y * scale_, (y + 1) * scale_});
    }
  }
  return bands;
}

}  // namespace kv

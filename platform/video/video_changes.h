// What changed in video memory since a presenter last looked. Any process of
// the machine may draw and any may present, so the changes are kept in the
// shared video memory as the generation each cell last changed at: every
// presenter remembers the generation it last showed and asks for what came
// after it, without clearing anything another presenter still needs.
#pragma once

#include <array>
#include <cstdint>

#include "platform/video/video_memory.h"

namespace kv {

// An inclusive rectangle of cells of the 80x30 grid.
struct CellRect {
  int top;
  int left;
  int bottom;
  int right;
};

// Notes that the cells changed: what they show (their pixels, their text view
// entries or, in the text modes, their text buffer entries). Counts a change.
void markCellsChanged(VideoMemory& video, CellRect cells);
// Notes a change of everything shown: a mode, a palette or a whole screen.
void markScreenChanged(VideoMemory& video);
// Stamps the cells as changed at a generation already counted, for a change
// that spans several rectangles.
void stampCells(VideoMemory& video, CellRect cells, std::uint32_t generation);

// The cells that changed after a generation.
class ChangedCells {
 public:
  // Every cell changed after `seen`, the generation a presenter last showed;
  // every cell when `seen` is too far behind to tell.
  ChangedCells(const VideoMemory& video, std::uint32_t seen);

  bool cell(int row, int column) const { return rows_[row].changed[column] != 0; }
  bool any() const { return firstRow_ >= 0; }
  // Every cell of the grid changed.
  bool all() const { return count_ == kGridRows * kGridColumns; }
  // The rows holding changes, from 0 (-1 when none), and the columns of a row.
  int firstRow() const { return firstRow_; }
  int lastRow() const { return lastRow_; }
  int firstColumn(int row) const { return rows_[row].first; }  // -1 when the row is unchanged
  int lastColumn(int row) const { return rows_[row].last; }

 private:
  struct Row {
    std::array<std::uint8_t, kGridColumns> changed{};
    int first = -1;
    int last = -1;
  };
  std::array<Row, kGridRows> rows_{};
  int firstRow_ = -1;
  int lastRow_ = -1;
  int count_ = 0;
};

}  // namespace kv

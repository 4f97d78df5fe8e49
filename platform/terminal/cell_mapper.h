// Turns video memory into terminal cells: one cell per 8x16 character cell.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/terminal/terminal_state.h"
#include "platform/video/video_memory.h"

namespace kv {

using ScreenGrid = ScreenCell[kGridRows][kGridColumns];

class CellMapper {
 public:
  CellMapper();
  // Fills cells from video memory; returns the rows in use (25 or 30).
  int map(const VideoMemory& video, ScreenGrid& cells);

 private:
  void findThinLines(const VideoMemory& video);
  ScreenCell graphicsCell(const VideoMemory& video, int row, int column) const;

  // Per pixel: bit 0 on a thin horizontal line, bit 1 on a thin vertical line.
  std::vector<std::uint8_t> lines_;
};

// Shows the mouse pointer at pixel (x, y) as its cell in reverse.
void markPointer(ScreenGrid& cells, int rows, int x, int y);

}  // namespace kv

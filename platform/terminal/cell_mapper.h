// Turns video memory into terminal cells: one cell per 8x16 character cell.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/terminal/terminal_state.h"
#include "platform/video/video_changes.h"
#include "platform/video/video_memory.h"

namespace kv {

using ScreenGrid = ScreenCell[kGridRows][kGridColumns];

class CellMapper {
 public:
  CellMapper();
  // Fills cells from video memory; returns the rows in use (25 or 30).
  int map(const VideoMemory& video, ScreenGrid& cells);
  // The same as map, for cells that hold this mapper's last mapping and
  // video memory changed since only where changes say: maps again only the
  // cells those changes can have altered (an outline that a change cuts
  // or joins alters cells far from it).
  int mapChanges(const VideoMemory& video, const ChangedCells& changes, ScreenGrid& cells);

 private:
  void findThinLines(const VideoMemory& video);
  // Finds the thin lines again around the changed cells, and notes in
  // remap_ the cells whose lines or pixels changed, and their neighbours.
  void updateThinLines(const VideoMemory& video, const ChangedCells& changes);
  void copyColumns(const VideoMemory& video, int row, int column);
  void remarkHorizontal(const VideoMemory& video, int y, int left, int right);
  void remarkVertical(int x, int top, int bottom);
  void noteLineChange(int x, int y);
  // True when a thin line crosses one of the cell's pixels.
  bool linesIn(int row, int column) const;
  ScreenCell graphicsCell(const VideoMemory& video, int row, int column) const;

  // The frame of the last mapping by columns, so a column's pixels lie together.
  std::vector<std::uint8_t> columns_;
  // Per pixel, 1 on a thin line: horizontal by rows, vertical by columns.
  std::vector<std::uint8_t> horizontal_;
  std::vector<std::uint8_t> vertical_;
  bool linesKnown_ = false;  // they hold the frame of the last mapping
  bool remap_[kGridRows][kGridColumns] = {};
};

// Black on a light colour, white on a dark one.
std::uint32_t contrastTo(std::uint32_t rgb);

// Shows the mouse pointer at pixel (x, y) as its cell in reverse.
void markPointer(ScreenGrid& cells, int rows, int x, int y);

}  // namespace kv

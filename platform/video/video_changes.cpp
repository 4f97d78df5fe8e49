#include "platform/video/video_changes.h"

#include <algorithm>

namespace kv {

namespace {

// Generations wrap: one is after another when it is less than half the
// counter's range ahead of it.
bool after(std::uint32_t generation, std::uint32_t seen) {
  return static_cast<std::int32_t>(generation - seen) > 0;
}

constexpr std::uint32_t kFarBehind = 1u << 30;

// The later of a stamp and another.
void keepLater(std::uint32_t& stamp, std::uint32_t other) {
  if (after(other, stamp)) {
    stamp = other;
  }
}

void stampTopRows(VideoMemory& video, int rows, std::uint32_t generation) {
  // The rows the earlier such change covered and this one does not keep it
  // in their own stamps.
  for (int row = rows; row < video.topRows; ++row) {
    for (std::uint32_t& stamp : video.cellGenerations[row]) {
      keepLater(stamp, video.topRowsGeneration);
    }
    keepLater(video.rowGenerations[row], video.topRowsGeneration);
  }
  video.topRows = static_cast<std::uint8_t>(rows);
  video.topRowsGeneration = generation;
}

}  // namespace

void markCellsChanged(VideoMemory& video, CellRect cells) {
  stampCells(video, cells, ++video.generation);
}

void markScreenChanged(VideoMemory& video) {
  markCellsChanged(video, {0, 0, kGridRows - 1, kGridColumns - 1});
}

void stampCells(VideoMemory& video, CellRect cells, std::uint32_t generation) {
  const int top = std::max(cells.top, 0), bottom = std::min(cells.bottom, kGridRows - 1);
  const int left = std::max(cells.left, 0), right = std::min(cells.right, kGridColumns - 1);
  if (top == 0 && left == 0 && right == kGridColumns - 1 && bottom >= 0) {
    stampTopRows(video, bottom + 1, generation);
    return;
  }
  for (int row = top; row <= bottom; ++row) {
    std::fill(&video.cellGenerations[row][left], &video.cellGenerations[row][right] + 1,
              generation);
    video.rowGenerations[row] = generation;
  }
}

ChangedCells::ChangedCells(const VideoMemory& video, std::uint32_t seen) {
  // Stamps older than a wrap may look new again; only too many cells come out.
  const bool everything = video.generation - seen >= kFarBehind;
  const bool topRowsChanged = after(video.topRowsGeneration, seen);
  for (int row = 0; row < kGridRows; ++row) {
    const bool wholeRow = everything || (topRowsChanged && row < video.topRows);
    if (!wholeRow && !after(video.rowGenerations[row], seen)) {
      continue;
    }
    Row& line = rows_[row];
    for (int column = 0; column < kGridColumns; ++column) {
      if (wholeRow || after(video.cellGenerations[row][column], seen)) {
        line.changed[column] = 1;
        if (line.first < 0) line.first = column;
        line.last = column;
        ++count_;
      }
    }
    if (line.first >= 0) {
      if (firstRow_ < 0) firstRow_ = row;
      lastRow_ = row;
    }
  }
}

}  // namespace kv

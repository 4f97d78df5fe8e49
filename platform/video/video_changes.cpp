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

}  // namespace

void markCellsChanged(VideoMemory& video, CellRect cells) {
  stampCells(video, cells, ++video.generation);
}

void stampCells(VideoMemory& video, CellRect cells, std::uint32_t generation) {
  const int top = std::max(cells.top, 0), bottom = std::min(cells.bottom, kGridRows - 1);
  const int left = std::max(cells.left, 0), right = std::min(cells.right, kGridColumns - 1);
  for (int row = top; row <= bottom; ++row) {
    std::uint32_t* cells = video.cellGenerations[row];
    if (left == 0 && right == kGridColumns - 1) {
      // A count known here becomes wide stores (a scroll stamps the grid).
      std::fill_n(cells, kGridColumns, generation);
    } else {
      std::fill(cells + left, cells + right + 1, generation);
    }
    video.rowGenerations[row] = generation;
  }
}

void markScreenChanged(VideoMemory& video) {
  markCellsChanged(video, {0, 0, kGridRows - 1, kGridColumns - 1});
}

ChangedCells::ChangedCells(const VideoMemory& video, std::uint32_t seen) {
  // Stamps older than a wrap may look new again; only too many cells come out.
  const bool everything = video.generation - seen >= kFarBehind;
  for (int row = 0; row < kGridRows; ++row) {
    if (!everything && !after(video.rowGenerations[row], seen)) {
      continue;
    }
    Row& line = rows_[row];
    for (int column = 0; column < kGridColumns; ++column) {
      if (everything || after(video.cellGenerations[row][column], seen)) {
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

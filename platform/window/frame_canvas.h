// The machine's screen as the window shows it: the 640x480 frame at an
// integer scale, with the mouse pointer as the driver draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/input/input_state.h"
#include "platform/video/video_memory.h"

namespace kv {

// Canvas rows from top to bottom (exclusive), to be shown again.
struct RowBand {
  int top;
  int bottom;
};

class FrameCanvas {
 public:
  explicit FrameCanvas(int scale);

  int scale() const { return scale_; }
  int width() const { return kScreenWidth * scale_; }
  int height() const { return kScreenHeight * scale_; }
  // 0x00RRGGBB, width() to a row.
  const std::uint32_t* pixels() const { return pixels_.data(); }

  // Paints what changed since the last update (everything the first time);
  // returns the canvas rows that changed. Call with the machine locked.
  std::vector<RowBand> update(const VideoMemory& video, const MouseDriver& mouse);

 private:
  struct Pointer {
    bool shown = false;
    int x = 0;
    int y = 0;
    bool operator==(const Pointer&) const = default;
  };

  // The screen rows (of the 640x480 frame) that differ from what was painted.
  std::vector<bool> changedRows(const VideoMemory& video) const;
  // The frame rows the pointer covers, clipped to the screen.
  RowBand pointerRows(const Pointer& pointer, int mode) const;
  void paintRow(const VideoMemory& video, int y);
  void paintPointer(const VideoMemory& video);
  void fillBlock(int x, int y, std::uint32_t colour);
  void remember(const VideoMemory& video, const std::vector<bool>& rows);

  int scale_;
  std::vector<std::uint32_t> pixels_;
  bool painted_ = false;
  Pointer pointer_;
  // What the canvas was painted from.
  std::uint32_t generation_ = 0;
  std::uint8_t mode_ = 0;
  std::uint32_t palette_[16] = {};
  std::vector<std::uint8_t> frame_;
  std::vector<std::uint16_t> text_;
};

}  // namespace kv

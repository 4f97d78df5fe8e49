// Video memory: what the adapter holds, shared by every process of the machine.
#pragma once

#include <cstdint>

namespace kv {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kGridRows = 30;  // 8x16 cells over 640x480
constexpr int kGridColumns = 80;
constexpr int kTextRows = 25;  // the text modes
constexpr int kVideoPages = 8;

// What the text view knows of one cell: the character last written there by
// the BIOS, and its colour, until later clears and fills hide most of its ink.
struct TextViewCell {
  std::uint8_t character;
  std::uint8_t colour;
  std::uint8_t present;  // 0: no character known there
  // The pixels that decide when the character is gone: its glyph's ink, or
  // the whole cell for a glyph without ink (128 then), and which of them no
  // clear or fill has covered yet (bit 7 the leftmost pixel of each row).
  std::uint8_t trackedPixels;
  std::uint8_t intact[16];
};

struct CursorPosition {
  std::uint8_t row;
  std::uint8_t column;
};

struct VideoMemory {
  std::uint8_t mode;
  std::uint8_t activePage;
  std::uint32_t palette[16];                        // 65536*blue + 256*green + red, 0..63 each
  std::uint8_t frame[kScreenHeight][kScreenWidth];  // palette indexes (mode 18)
  std::uint16_t text[kTextRows][kGridColumns];      // character | attribute << 8 (modes 2, 3)
  CursorPosition cursor[kVideoPages];
  std::uint16_t cursorShape;  // start line << 8 | end line
  std::uint8_t cursorVisible;
  std::uint8_t cursorColour;
  TextViewCell view[kGridRows][kGridColumns];
  // Counts every change, so presenters can tell when to look again.
  std::uint32_t generation;
  // The generation each cell last changed at (see video_changes.h); rows
  // from 25 on are unused in the text modes.
  std::uint32_t cellGenerations[kGridRows][kGridColumns];
  std::uint32_t rowGenerations[kGridRows];  // the latest of each row's cells
  // A change of every cell of the rows from the top down to topRows (a
  // scroll, a clear), noted once here rather than in each of their cells.
  std::uint32_t topRowsGeneration;
  std::uint8_t topRows;
  // Screen dumps are numbered across all processes of the machine.
  std::uint32_t dumpCount;
};

// Sets up the video memory of a fresh machine, still all zero.
void initialiseVideo(VideoMemory& video);

}  // namespace kv

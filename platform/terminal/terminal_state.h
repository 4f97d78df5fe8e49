// What the terminal currently shows, so whichever process draws next sends
// only what changed.
#pragma once

#include <cstdint>

#include "platform/video/video_memory.h"

namespace kv {

// Attribute bits of a terminal cell.
constexpr std::uint8_t kCellUnderline = 1;
constexpr std::uint8_t kCellOverline = 2;
constexpr std::uint8_t kCellBlink = 4;

// One terminal cell as shown: a character and its colours as 24-bit RGB, so
// a palette change shows as a change of the cells it touches.
struct ScreenCell {
  std::uint32_t codepoint;
  std::uint32_t foreground;  // 0xRRGGBB
  std::uint32_t background;
  std::uint8_t attributes;
  std::uint8_t reserved[3];

  bool operator==(const ScreenCell&) const = default;
};

// The colours and attributes the terminal writes the next character in.
struct TerminalPen {
  std::uint8_t known;  // 0: not known (after a reset or a notice), to be set in full
  std::uint8_t attributes;
  std::uint8_t reversed;     // reverse video: each colour shows as the other
  std::uint32_t foreground;  // 0xRRGGBB, as set (before any reversing)
  std::uint32_t background;
};

enum class ColourDepth : std::uint8_t { kSixteen, k256, kTrue };

struct TerminalState {
  std::uint8_t active;     // a terminal presenter owns the screen
  std::uint8_t everSetUp;  // some process of the machine set the terminal up
  ColourDepth colourDepth;
  std::uint32_t resizePending;   // measure the window (the terminal was just set up)
  std::uint32_t repaintPending;  // Ctrl-L, typed in any process of the machine

  // The window, as last measured.
  std::uint16_t windowRows;
  std::uint16_t windowColumns;
  std::uint8_t noticeShown;  // the window is too small and says so

  // What the screen shows now; shownRows 0 means unknown (repaint all).
  std::uint8_t shownRows;
  ScreenCell shown[kGridRows][kGridColumns];
  std::uint8_t cursorShown;  // the terminal's cursor is visible
  std::int16_t cursorRow;    // where the terminal's cursor is, from 0; -1 unknown
  std::int16_t cursorColumn;
  std::uint8_t cursorStyle;  // DECSCUSR style last sent (0: the terminal's own)
  TerminalPen pen;

  // The window title and the line below the screen, as last sent ("": none).
  char program[32];  // the program that set the terminal up, as the title names it
  char shownTitle[160];
  char shownStatusLine[160];

  // What the last present was made from, so an unchanged machine costs nothing.
  std::uint32_t presentedGeneration;
  std::int16_t presentedMouseX;
  std::int16_t presentedMouseY;
  std::int16_t presentedMouseVisibility;
  std::uint8_t presentedCursorRow;
  std::uint8_t presentedCursorColumn;
  std::uint8_t presentedCursorVisible;
  std::uint16_t presentedCursorShape;
};

}  // namespace kv

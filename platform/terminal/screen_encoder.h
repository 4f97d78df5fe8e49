// The bytes that bring a terminal from what it shows to what it should show.
#pragma once

#include <string>

#include "platform/terminal/cell_mapper.h"
#include "platform/terminal/terminal_state.h"

namespace kv {

// The nearest xterm colour (16..255) to an RGB colour, from the 6x6x6 cube
// and the grey ramp.
int nearest256(std::uint32_t rgb);
// The nearest of the 16 basic terminal colours (ANSI order: 0 black, 1 red...).
int nearest16(std::uint32_t rgb);

class ScreenEncoder {
 public:
  explicit ScreenEncoder(ColourDepth depth) : depth_(depth) {}

  // Appends what changes the cells that differ (every cell when all is set)
  // from shown to wanted, and makes shown what was sent. Starts knowing the
  // pen never, the cursor position only once told.
  void update(ScreenGrid& shown, const ScreenGrid& wanted, int rows, bool all, std::string& out);

  // Appends a cursor move to a cell (rows and columns from 0).
  void moveTo(int row, int column, std::string& out);

  // Where the terminal's cursor is (-1: unknown), before and after.
  void setCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
  }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }

 private:
  void setPen(const ScreenCell& cell, std::string& out);
  void appendColour(bool background, std::uint32_t rgb, std::string& out) const;

  ColourDepth depth_;
  int cursorRow_ = -1;  // -1: unknown
  int cursorColumn_ = -1;
  bool penKnown_ = false;
  std::uint32_t penForeground_ = 0;
  std::uint32_t penBackground_ = 0;
  std::uint8_t penAttributes_ = 0;
};

}  // namespace kv

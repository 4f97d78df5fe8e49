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

// Keeps what the terminal has (cursor position, pen) so that a cell sends a
// move or a colour only when it needs one, and a move is the cheapest of the
// absolute and relative forms, a carriage return, or cells written again.
class ScreenEncoder {
 public:
  explicit ScreenEncoder(ColourDepth depth) : depth_(depth) {}

  // Appends what changes the cells that differ (every cell when all is set)
  // from shown to wanted, and makes shown what was sent.
  void update(ScreenGrid& shown, const ScreenGrid& wanted, int rows, bool all, std::string& out);

  // Appends a cursor move to a cell (rows and columns from 0) over a screen
  // showing shown.
  void moveTo(int row, int column, const ScreenGrid& shown, std::string& out);

  // Where the terminal's cursor is (-1: unknown), before and after.
  void setCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
  }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }

  // Appends the cheapest change of the pen to the one a cell is written in.
  void usePen(const ScreenCell& cell, std::string& out);

  // The terminal's pen, before and after.
  void setPen(const TerminalPen& pen) { pen_ = pen; }
  const TerminalPen& pen() const { return pen_; }

  // Moves sent by update: more than one, and the cursor is best hidden meanwhile.
  int moves() const { return moves_; }

 private:
  std::string penChange(const ScreenCell& cell, bool reversed, bool reset, TerminalPen& next) const;
  bool showsInPen(const ScreenCell& cell) const;
  // The colour as the terminal sees it at this depth: colours alike there need no change.
  std::uint32_t colourKey(std::uint32_t rgb) const;
  void appendColour(bool background, std::uint32_t rgb, std::string& out) const;
  // The cells [from, to) of a row written again in the pen as it is, when
  // they all show in it; false when one does not or they cost over limit bytes.
  bool rewrite(const ScreenGrid& shown, int row, int from, int to, std::size_t limit,
               std::string& out) const;
  std::string forward(const ScreenGrid& shown, int row, int from, int to) const;

  ColourDepth depth_;
  int cursorRow_ = -1;  // -1: unknown
  int cursorColumn_ = -1;
  TerminalPen pen_{};
  int moves_ = 0;
};

}  // namespace kv

/*
 * Turns the difference between two screen grids into short cursor moves, SGR sequences and UTF-8
 * text. For a cell to be sent, update calls moveTo, then usePen, then appends the glyph and copies
 * the cell into shown. The cursor fields and pen_ mirror the terminal, so the bytes must reach it
 * complete and in order, and setCursor and setPen must report changes made elsewhere. A move may
 * rewrite cells from shown, which therefore has to match the screen.
 */
#include "platform/terminal/screen_encoder.h"

#include <array>
#include <climits>

#include "platform/core/cp437.h"

namespace kv {

namespace {

int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// The squared distance is enough, as results are only compared; the largest, 3 * 255 * 255 =
// 195075, fits an int.
int distance(std::uint32_t rgb, int red, int green, int blue) {
  const int dr = channel(rgb, 16) - red, dg = channel(rgb, 8) - green, db = channel(rgb, 0) - blue;
  return dr * dr + dg * dg + db * db;
}

void appendNumber(int value, std::string& out) { out += std::to_string(value); }

}  // namespace

int nearest256(std::uint32_t rgb) {
  static constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  auto level = [](int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(kLevels[i] - value) < std::abs(kLevels[best] - value)) best = i;
    }
    return best;
  };
  // The squared distance is a sum over the channels, so the nearest level of each gives the
  // nearest cube colour. For 0x808080 each level is 135 (index 2), which makes 16 + 72 + 12 + 2 =
  // 102 at distance 147; grey 128 (i = 12) then wins at distance 0 with 244.
  const int r = level(channel(rgb, 16)), g = level(channel(rgb, 8)), b = level(channel(rgb, 0));
  int best = 16 + 36 * r + 6 * g + b;
  int bestDistance = distance(rgb, kLevels[r], kLevels[g], kLevels[b]);
  for (int i = 0; i < 24; ++i) {
    const int grey = 8 + 10 * i;
    const int d = distance(rgb, grey, grey, grey);
    if (d < bestDistance) {
      best = 232 + i;
      bestDistance = d;
    }
  }
  return best;
}

int nearest16(std::uint32_t rgb) {
  static constexpr std::array<std::array<int, 3>, 16> kBasic = {{
      {0, 0, 0},
      {170, 0, 0},
      {0, 170, 0},
      {170, 85, 0},
      {0, 0, 170},
      {170, 0, 170},
      {0, 170, 170},
      {170, 170, 170},
      {85, 85, 85},
      {255, 85, 85},
      {85, 255, 85},
      {255, 255, 85},
      {85, 85, 255},
      {255, 85, 255},
      {85, 255, 255},
      {255, 255, 255},
  }};
  int best = 0;
  int bestDistance = INT_MAX;
  for (int i = 0; i < 16; ++i) {
    const int d = distance(rgb, kBasic[i][0], kBasic[i][1], kBasic[i][2]);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

namespace {

// A screen holds a few colours, each compared again and again: the nearest
// colour of each is found once.
template <int (*Nearest)(std::uint32_t)>
int remembered(std::uint32_t rgb) {
  struct Entry {
    std::uint32_t rgb = 0xFFFFFFFF;  // never a colour: they have 24 bits
    int nearest = 0;
  };
  // Each Nearest has its own table, and each thread its own copy, so no lock is needed.
  thread_local std::array<Entry, 64> entries;
  // Folds the higher bits into a slot from 0 to 63. Colours can share one, as 0x000001 and
  // 0x000200 do at slot 1; the newer then replaces the older, which costs another search but never
  // gives a wrong colour.
  Entry& entry = entries[(rgb ^ (rgb >> 9) ^ (rgb >> 17)) & 63];
  if (entry.rgb != rgb) {
    entry = {rgb, Nearest(rgb)};
  }
  return entry.nearest;
}

}  // namespace

std::uint32_t ScreenEncoder::colourKey(std::uint32_t rgb) const {
  switch (depth_) {
    case ColourDepth::kTrue:
      return rgb;
    case ColourDepth::k256:
      return static_cast<std::uint32_t>(remembered<nearest256>(rgb));
    case ColourDepth::kSixteen:
      break;
  }
  return static_cast<std::uint32_t>(remembered<nearest16>(rgb));
}

void ScreenEncoder::appendColour(bool background, std::uint32_t rgb, std::string& out) const {
  switch (depth_) {
    case ColourDepth::kTrue:
      out += background ? "48;2;" : "38;2;";
      appendNumber(channel(rgb, 16), out);
      out += ';';
      appendNumber(channel(rgb, 8), out);
      out += ';';
      appendNumber(channel(rgb, 0), out);
      break;
    case ColourDepth::k256:
      out += background ? "48;5;" : "38;5;";
      appendNumber(remembered<nearest256>(rgb), out);
      break;
    case ColourDepth::kSixteen: {
      const int basic = remembered<nearest16>(rgb);
      // Indexes 0 to 7 use 30-37 or 40-47, and 8 to 15 use 90-97 or 100-107: index 12 as a
      // background is 100 + 4 = 104.
      appendNumber((basic < 8 ? (background ? 40 : 30) : (background ? 100 : 90)) + basic % 8, out);
      break;
    }
  }
}

namespace {

// A plain blank shows no foreground: whatever pen is set does.
bool showsForeground(const ScreenCell& cell) {
  return cell.codepoint != U' ' || cell.attributes != 0;
}

struct AttributeCode {
  std::uint8_t bit;
  const char* on;
  const char* off;
};
constexpr AttributeCode kAttributeCodes[] = {
    {kCellUnderline, "4", "24"}, {kCellBlink, "5", "25"}, {kCellOverline, "53", "55"}};

}  // namespace

// The pen that shows a cell, and the SGR parameters that make it from the
// pen there is: with reverse video on or off, from the pen as it is or reset.
std::string ScreenEncoder::penChange(const ScreenCell& cell, bool reversed, bool reset,
                                     TerminalPen& next) const {
  std::string changes = reset ? "0" : "";
  auto add = [&changes](const std::string& code) {
    if (!changes.empty()) changes += ';';
    changes += code;
  };
  next = reset ? TerminalPen{} : pen_;
  for (const AttributeCode& code : kAttributeCodes) {
    if ((cell.attributes & code.bit) != (next.attributes & code.bit)) {
      add((cell.attributes & code.bit) ? code.on : code.off);
    }
  }
  if (next.reversed != reversed) {
    add(reversed ? "7" : "27");
  }
  // Reversed, the foreground is drawn from the background and back.
  const std::uint32_t foreground = reversed ? cell.background : cell.foreground;
  const std::uint32_t background = reversed ? cell.foreground : cell.background;
  // Under reverse video the terminal's foreground fills the cell and so is always seen, while its
  // background paints the glyph, which a plain blank lacks.
  const bool foregroundShows = reversed || showsForeground(cell);
  const bool backgroundShows = !reversed || showsForeground(cell);
  std::string colour;
  // After a reset the terminal has its own default colours, whose RGB is not known here, so both
  // colours are sent even for a blank.
  if (reset || (foregroundShows && colourKey(foreground) != colourKey(next.foreground))) {
    appendColour(false, foreground, colour);
    add(colour);
    // Set only when sent: a colour that was skipped stays in next as the terminal still has it.
    next.foreground = foreground;
  }
  if (reset || (backgroundShows && colourKey(background) != colourKey(next.background))) {
    colour.clear();
    appendColour(true, background, colour);
    add(colour);
    next.background = background;
  }
  next.known = 1;
  next.attributes = cell.attributes;
  next.reversed = reversed ? 1 : 0;
  return changes;
}

void ScreenEncoder::usePen(const ScreenCell& cell, std::string& out) {
  std::string best;
  TerminalPen bestPen{};
  bool found = false;
  for (bool reset : {false, true}) {
    if (!reset && !pen_.known) {
      continue;
    }
    // The present reversal comes first, and the strict comparison keeps it on a tie. Switching can
    // be cheap: from white on black to black on white at 16 colours, 7 does the work of 30;107.
    for (bool reversed : {pen_.reversed != 0, pen_.reversed == 0}) {
      TerminalPen next;
      const std::string changes = penChange(cell, reversed, reset, next);
      // An empty string is a real answer, the pen that needs no change, so found tells it from
      // having no candidate yet.
      if (!found || changes.size() < best.size()) {
        best = changes;
        bestPen = next;
        found = true;
      }
    }
  }
  if (!best.empty()) {
    out += "\x1b[";
    out += best;
    out += 'm';
  }
  pen_ = bestPen;
}

bool ScreenEncoder::showsInPen(const ScreenCell& cell) const {
  if (!pen_.known || cell.attributes != pen_.attributes) {
    return false;
  }
  // A reversed pen is turned back into the colours seen, to compare with the cell's own.
  const std::uint32_t foreground = pen_.reversed ? pen_.background : pen_.foreground;
  const std::uint32_t background = pen_.reversed ? pen_.foreground : pen_.background;
  return colourKey(cell.background) == colourKey(background) &&
         (!showsForeground(cell) || colourKey(cell.foreground) == colourKey(foreground));
}

bool ScreenEncoder::rewrite(const ScreenGrid& shown, int row, int from, int to, std::size_t limit,
                            std::string& out) const {
  char utf8[4];
  const std::size_t start = out.size();
  for (int column = from; column < to; ++column) {
    const ScreenCell& cell = shown[row][column];
    if (!showsInPen(cell)) {
      out.resize(start);
      return false;
    }
    out.append(utf8, appendUtf8(utf8, cell.codepoint));
    // The limit counts bytes, not cells, since one glyph can take several in UTF-8.
    if (out.size() - start > limit) {
      out.resize(start);
      return false;
    }
  }
  return true;
}

// The cheapest way on along a row from column from to column to (to > from).
std::string ScreenEncoder::forward(const ScreenGrid& shown, int row, int from, int to) const {
  std::string move = "\x1b[";
  if (to - from > 1) appendNumber(to - from, move);
  move += 'C';
  std::string cells;
  // Cells must be strictly shorter than the move. A gap of 3 costs 4 bytes as a move, so three
  // ASCII cells win; at a gap of 4 they tie and the move stays.
  return rewrite(shown, row, from, to, move.size() - 1, cells) ? cells : move;
}

void ScreenEncoder::moveTo(int row, int column, const ScreenGrid& shown, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) {
    return;
  }
  std::string best = "\x1b[";
  // Parameters count from 1 and are left out where the default of 1 serves: row 4, column 0 ends
  // in 5H, and the top left is just H.
  if (row > 0 || column > 0) appendNumber(row + 1, best);
  if (column > 0) {
    best += ';';
    appendNumber(column + 1, best);
  }
  best += 'H';
  auto consider = [&best](const std::string& candidate) {
    if (candidate.size() < best.size()) best = candidate;
  };
  if (cursorRow_ >= 0) {
    std::string vertical;
    if (row != cursorRow_) {
      vertical = "\x1b[";
      const int rows = row > cursorRow_ ? row - cursorRow_ : cursorRow_ - row;
      if (rows > 1) appendNumber(rows, vertical);
      vertical += row > cursorRow_ ? 'B' : 'A';
    }
    if (cursorColumn_ >= 0) {
      if (column > cursorColumn_) {
        consider(vertical + forward(shown, row, cursorColumn_, column));
      } else if (column < cursorColumn_) {
        const int back = cursorColumn_ - column;
        std::string move = "\x1b[";
        if (back > 1) appendNumber(back, move);
        move += 'D';
        // Each backspace is one byte: three beat the 4 bytes of a counted move, four would only
        // tie.
        consider(vertical + (back <= 3 ? std::string(static_cast<std::size_t>(back), '\b') : move));
      } else {
        consider(vertical);
      }
    }
    // A carriage return needs no known column, so this form also works while cursorColumn_ is -1.
    consider(vertical + '\r' + (column > 0 ? forward(shown, row, 0, column) : std::string()));
  }
  out += best;
  ++moves_;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void ScreenEncoder::update(ScreenGrid& shown, const ScreenGrid& wanted, int rows, bool all,
                           std::string& out) {
  char utf8[4];
  moves_ = 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      const ScreenCell& cell = wanted[row][column];
      // With all set, shown is never read: each row starts at column 0 and goes straight on, so
      // moveTo has no gap to rewrite.
      if (!all && shown[row][column] == cell) {
        continue;
      }
      moveTo(row, column, shown, out);
      usePen(cell, out);
      out.append(utf8, appendUtf8(utf8, cell.codepoint));
      shown[row][column] = cell;
      // The last column leaves the cursor where terminals disagree.
      cursorColumn_ = column + 1 < kGridColumns ? column + 1 : -1;
      if (cursorColumn_ < 0) cursorRow_ = -1;
    }
  }
}

}  // namespace kv

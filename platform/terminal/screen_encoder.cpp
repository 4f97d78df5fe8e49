#include "platform/terminal/screen_encoder.h"

#include <array>
#include <climits>

#include "platform/terminal/cp437.h"

namespace kv {

namespace {

int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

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

std::uint32_t ScreenEncoder::colourKey(std::uint32_t rgb) const {
  switch (depth_) {
    case ColourDepth::kTrue:
      return rgb;
    case ColourDepth::k256:
      return static_cast<std::uint32_t>(nearest256(rgb));
    case ColourDepth::kSixteen:
      break;
  }
  return static_cast<std::uint32_t>(nearest16(rgb));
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
      appendNumber(nearest256(rgb), out);
      break;
    case ColourDepth::kSixteen: {
      const int basic = nearest16(rgb);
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

void ScreenEncoder::usePen(const ScreenCell& cell, std::string& out) {
  const bool known = pen_.known != 0;
  const bool foregroundChange =
      !known || (showsForeground(cell) && colourKey(cell.foreground) != colourKey(pen_.foreground));
  const bool backgroundChange = !known || colourKey(cell.background) != colourKey(pen_.background);
  const bool attributesChange = !known || cell.attributes != pen_.attributes;
  if (!foregroundChange && !backgroundChange && !attributesChange) {
    return;
  }
  std::string changes;
  auto add = [&changes](const std::string& code) {
    if (!changes.empty()) changes += ';';
    changes += code;
  };
  std::string colour;
  if (attributesChange && known) {
    // Each attribute on or off by itself, or else all reset and set afresh.
    for (const AttributeCode& code : kAttributeCodes) {
      if ((cell.attributes & code.bit) != (pen_.attributes & code.bit)) {
        add((cell.attributes & code.bit) ? code.on : code.off);
      }
    }
  }
  if (foregroundChange) {
    colour.clear();
    appendColour(false, cell.foreground, colour);
    add(colour);
  }
  if (backgroundChange) {
    colour.clear();
    appendColour(true, cell.background, colour);
    add(colour);
  }
  bool reset = false;
  if (attributesChange) {
    std::string fresh = "0";
    for (const AttributeCode& code : kAttributeCodes) {
      if (cell.attributes & code.bit) {
        fresh += ';';
        fresh += code.on;
      }
    }
    fresh += ';';
    appendColour(false, cell.foreground, fresh);
    fresh += ';';
    appendColour(true, cell.background, fresh);
    reset = !known || fresh.size() < changes.size();
    if (reset) {
      changes = fresh;
    }
  }
  out += "\x1b[";
  out += changes;
  out += 'm';
  if (foregroundChange || reset) {
    pen_.foreground = cell.foreground;
  }
  pen_.background = cell.background;
  pen_.attributes = cell.attributes;
  pen_.known = 1;
}

bool ScreenEncoder::rewrite(const ScreenGrid& shown, int row, int from, int to, std::size_t limit,
                            std::string& out) const {
  if (!pen_.known) {
    return false;
  }
  char utf8[4];
  const std::size_t start = out.size();
  for (int column = from; column < to; ++column) {
    const ScreenCell& cell = shown[row][column];
    const bool inPen =
        cell.attributes == pen_.attributes &&
        colourKey(cell.background) == colourKey(pen_.background) &&
        (!showsForeground(cell) || colourKey(cell.foreground) == colourKey(pen_.foreground));
    if (!inPen) {
      out.resize(start);
      return false;
    }
    out.append(utf8, appendUtf8(utf8, cell.codepoint));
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
  return rewrite(shown, row, from, to, move.size() - 1, cells) ? cells : move;
}

void ScreenEncoder::moveTo(int row, int column, const ScreenGrid& shown, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) {
    return;
  }
  std::string best = "\x1b[";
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
        consider(vertical + (back <= 3 ? std::string(static_cast<std::size_t>(back), '\b') : move));
      } else {
        consider(vertical);
      }
    }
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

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

void ScreenEncoder::setPen(const ScreenCell& cell, std::string& out) {
  // A plain blank shows no foreground: keep whatever pen is set.
  const bool foregroundMatters = cell.codepoint != U' ' || cell.attributes != 0;
  const bool attributesChange = !penKnown_ || cell.attributes != penAttributes_;
  const bool foregroundChange =
      attributesChange ? true : foregroundMatters && cell.foreground != penForeground_;
  const bool backgroundChange = attributesChange || cell.background != penBackground_;
  if (!foregroundChange && !backgroundChange) {
    return;
  }
  out += "\x1b[";
  bool first = true;
  auto separator = [&] {
    if (!first) out += ';';
    first = false;
  };
  if (attributesChange) {
    out += '0';
    first = false;
    if (cell.attributes & kCellUnderline) out += ";4";
    if (cell.attributes & kCellBlink) out += ";5";
    if (cell.attributes & kCellOverline) out += ";53";
  }
  if (foregroundChange) {
    separator();
    appendColour(false, cell.foreground, out);
    penForeground_ = cell.foreground;
  }
  if (backgroundChange) {
    separator();
    appendColour(true, cell.background, out);
    penBackground_ = cell.background;
  }
  out += 'm';
  penAttributes_ = cell.attributes;
  penKnown_ = true;
}

void ScreenEncoder::moveTo(int row, int column, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) {
    return;
  }
  if (row == cursorRow_ && column > cursorColumn_ && cursorColumn_ >= 0) {
    out += "\x1b[";
    if (column - cursorColumn_ > 1) appendNumber(column - cursorColumn_, out);
    out += 'C';
  } else {
    out += "\x1b[";
    appendNumber(row + 1, out);
    out += ';';
    appendNumber(column + 1, out);
    out += 'H';
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

void ScreenEncoder::update(ScreenGrid& shown, const ScreenGrid& wanted, int rows, bool all,
                           std::string& out) {
  char utf8[4];
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      const ScreenCell& cell = wanted[row][column];
      if (!all && shown[row][column] == cell) {
        continue;
      }
      moveTo(row, column, out);
      setPen(cell, out);
      out.append(utf8, appendUtf8(utf8, cell.codepoint));
      shown[row][column] = cell;
      // The last column leaves the cursor where terminals disagree.
      cursorColumn_ = column + 1 < kGridColumns ? column + 1 : -1;
      if (cursorColumn_ < 0) cursorRow_ = -1;
    }
  }
}

}  // namespace kv

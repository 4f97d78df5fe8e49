/*
 * Turns one row of the displayed picture into RGB values, from palette indexes in the graphics
 * mode and from characters and attributes in the text modes. Rows count from the top of the
 * picture itself, so y must stay below shownHeight for the mode.
 */
#include <array>

#include "platform/video/screen.h"

namespace kv {

int shownHeight(int mode) { return isTextMode(mode) ? kTextRows * kCellHeight : kScreenHeight; }

void shownRow(const VideoMemory& video, int y, std::uint32_t (&pixels)[kScreenWidth]) {
  std::array<std::uint32_t, 16> colours;
  for (int index = 0; index < 16; ++index) {
    colours[index] = paletteRgb(video.palette[index]);
  }
  if (!isTextMode(video.mode)) {
    for (int x = 0; x < kScreenWidth; ++x) {
      pixels[x] = colours[video.frame[y][x] & 15];
    }
    return;
  }
  // Foreground in the low nibble of the attribute, background in the three bits above it.
  const std::uint16_t* cells = video.text[y / kCellHeight];
  for (int column = 0; column < kGridColumns; ++column) {
    const std::uint16_t cell = cells[column];
    const std::uint8_t glyph = glyphRows(cell & 0xFF)[y % kCellHeight];
    const std::uint32_t ink = colours[cell >> 8 & 15];
    const std::uint32_t paper = colours[cell >> 12 & 7];
    for (int bit = 0; bit < kCellWidth; ++bit) {
      pixels[column * kCellWidth + bit] = glyph & (0x80 >> bit) ? ink : paper;
    }
  }
}

}  // namespace kv

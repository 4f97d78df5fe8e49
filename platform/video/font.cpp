/*
 * Holds the font as 16 bytes per character, so a glyph starts at character * 16.
 */
#include <cstdint>

#include "platform/video/screen.h"

namespace kv {

namespace {

constexpr std::uint8_t kFont[256 * kCellHeight] = {
#include "data/cp437_8x16.inc"
};

}  // namespace

const std::uint8_t* glyphRows(std::uint8_t character) { return &kFont[character * kCellHeight]; }

}  // namespace kv

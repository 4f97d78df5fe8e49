// The PC's character set (code page 437) and Unicode.
#pragma once

#include <cstdint>

namespace kv {

// The glyph a character code shows: control codes and codes above 127 as
// their PC glyphs (0 as a blank).
char32_t cp437ToUnicode(std::uint8_t code);

// The code whose glyph is the character, or -1 when the PC has none.
int unicodeToCp437(char32_t character);

// Appends the UTF-8 form of a character to out; returns the new end.
char* appendUtf8(char* out, char32_t character);

}  // namespace kv

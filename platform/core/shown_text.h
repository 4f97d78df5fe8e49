// Outside input (a path, a drive map, a key script) quoted in a message on the
// user's terminal: control bytes and what is not UTF-8 text are shown escaped
// (\x1B), so a message can never drive the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

std::string shownText(std::string_view text);

// How many bytes the UTF-8 character starting with lead takes (1: no valid lead).
std::size_t utf8Length(unsigned char lead);
// The character of a UTF-8 sequence whose bytes have the right form; zero for
// what is still no character: an overlong form, a surrogate, beyond U+10FFFF.
char32_t decodedUtf8(std::string_view sequence);
// The length of the UTF-8 character at the start of text, 0 when there is none.
std::size_t validUtf8Length(std::string_view text);

}  // namespace kv

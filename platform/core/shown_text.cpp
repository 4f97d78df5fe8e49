/*
 * Copies text for a message, turning control characters and bytes that form no UTF-8 character
 * into hex escapes. At each position shownText asks validUtf8Length, which takes the length from
 * the lead byte, checks the continuation bytes and lets decodedUtf8 reject what spells no
 * character. A length of 0 marks a bad byte, which is escaped alone before the walk goes on.
 */
#include "platform/core/shown_text.h"

#include <algorithm>
#include <cstdio>

namespace kv {

namespace {

void appendEscaped(std::string& shown, unsigned char byte) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  shown += escaped;
}

}  // namespace

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 4;
  }
  return 1;
}

char32_t decodedUtf8(std::string_view sequence) {
  // Both tables are indexed by the sequence's length, which must be 1 to 4.
  constexpr char32_t kLeadMasks[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t character = static_cast<unsigned char>(sequence[0]) & kLeadMasks[sequence.size()];
  for (char next : sequence.substr(1)) {
    character = character << 6 | (static_cast<unsigned char>(next) & 0x3F);
  }
  // E0 80 80 has the right form but gives 0, below the 0x800 a three-byte sequence must reach.
  bool valid = character >= kSmallest[sequence.size()] && character <= 0x10FFFF &&
               (character < 0xD800 || character > 0xDFFF);
  return valid ? character : 0;
}

std::size_t validUtf8Length(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  std::size_t length = utf8Length(static_cast<unsigned char>(text[0]));
  // A length of 1 stands for ASCII and for a bad lead alike; only a byte below 0x80 counts as a
  // character.
  if (length == 1 || length > text.size()) {
    return static_cast<unsigned char>(text[0]) < 0x80 ? 1 : 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      return 0;
    }
  }
  return decodedUtf8(text.substr(0, length)) != 0 ? length : 0;
}

std::string shownText(std::string_view text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = validUtf8Length(text.substr(at));
    const std::size_t taken = std::max<std::size_t>(length, 1);
    char32_t character =
        length > 1 ? decodedUtf8(text.substr(at, length)) : static_cast<unsigned char>(text[at]);
    // C0 and C1 controls and DEL steer a terminal; a byte outside UTF-8 may too.
    bool control = character < 0x20 || (character >= 0x7F && character < 0xA0);
    if (length == 0 || control) {
      // A control of two bytes is escaped whole: C2 9B, which is U+009B, becomes \xC2\x9B.
      for (std::size_t i = 0; i < taken; ++i) {
        appendEscaped(shown, static_cast<unsigned char>(text[at + i]));
      }
    } else {
      shown.append(text.substr(at, length));
    }
    at += taken;
  }
  return shown;
}

}  // namespace kv

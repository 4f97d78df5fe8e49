/*
 * Turns CP437 codes into UTF-8 strings through a 256-entry table, built on the first lookup and
 * kept from then on, so the pointers handed out stay valid.
 */
#include <array>

#include "platform/core/cp437.h"
#include "platform/video/screen.h"

namespace kv {

namespace {

using Utf8Table = std::array<std::array<char, 5>, 256>;

Utf8Table makeTable() {
  Utf8Table table{};
  for (int code = 0; code < 256; ++code) {
    char* text = table[code].data();
    *appendUtf8(text, cp437ToUnicode(static_cast<std::uint8_t>(code))) = '\0';
  }
  return table;
}

}  // namespace

const char* cp437ToUtf8(std::uint8_t character) {
  static const Utf8Table table = makeTable();
  return table[character].data();
}

}  // namespace kv

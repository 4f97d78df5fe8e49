/*
 * Reads a size text back as bytes, passing over blanks before the number and stopping at one
 * behind it: 12K gives 12 * 1024 = 12288.
 */
#include "func/list/list.h"

std::uint64_t SizeValue(const char* text) {
  std::uint64_t value = 0;
  for (short i = 0; i < 8 && text[i] != '\0'; i++) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    } else if (c == 'K') {
      return value * 1024;
    } else if (c == 'M') {
      return value * 1048576;
    } else if (value != 0) {
      break;
    }
  }
  return value;
}

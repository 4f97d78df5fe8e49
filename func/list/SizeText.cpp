#include "func/list/list.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"

void SizeText(char* text, std::uint64_t bytes) {
  // Eight positions hold 99,999,999; more is shown in K, and beyond that in M,
  // rounded up so that a size never reads smaller than it is.
  char digits[24];
  if (bytes <= 99999999u) {
    dos::ultoa(static_cast<unsigned long>(bytes), digits, 10);
  } else {
    std::uint64_t units = (bytes + 1023) / 1024;
    char unit = 'K';
    if (units > 9999999u) {
      units = (bytes + 1048575) / 1048576;
      unit = 'M';
    }
    dos::ultoa(static_cast<unsigned long>(units), digits, 10);
    short len = 0;
    while (digits[len] != '\0') len++;
    digits[len] = unit;
    digits[len + 1] = '\0';
  }
  short len = 0;
  while (digits[len] != '\0' && len < 8) {
    text[len] = digits[len];
    len++;
  }
  text[len] = '\0';
  BumpChar(text, 8, static_cast<char>(blkchr));
}

/*
 * Reads an unsigned decimal count, where a minus sign wraps modulo 2^32, so "-1" gives 4294967295.
 */
#include "tally/tally.h"

void StrULong(const char* s, std::uint32_t* value) {
  std::uint32_t result;
  short negative;

  while (*s == ' ') s++;
  negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  result = 0;
  while (*s >= '0' && *s <= '9') result = result * 10 + static_cast<std::uint32_t>(*s++ - '0');
  *value = negative ? 0u - result : result;
}

/*
 * Copies positions f to t, any NUL among them included, and terminates: 1 to 3 copied to position
 * 1 fills 4 bytes.
 */
#include "func/strings/strings.h"

void StrCopy(char* dest, const char* src, short f, short t, short d) {
  short j = d;
  for (short i = f; i <= t; i++) dest[j++ - 1] = src[i - 1];
  dest[j - 1] = '\0';
}

/*
 * Reports 1 when the first n characters are spaces; a NUL counts as non-blank.
 */
#include "func/strings/strings.h"

void StrBlankCheck(const char* s, short n, short* result) {
  *result = 1;
  for (short i = 0; i < n; i++) {
    if (s[i] != ' ') {
      *result = 0;
      return;
    }
  }
}

/*
 * Cuts trailing blanks and NULs from an n-character field; last becomes -1 when nothing is left.
 */
#include "func/strings/strings.h"

void StrTerm(char* s, short n, short* last) {
  short i = n - 1;
  while (i >= 0 && (s[i] == ' ' || s[i] == '\0')) i--;
  *last = i;
  s[i + 1] = '\0';
}

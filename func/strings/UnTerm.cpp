/*
 * Turns the NULs among the first n bytes back into blanks and adds no terminator.
 */
#include "func/strings/strings.h"

void UnTerm(char* s, short n) {
  for (short i = 0; i < n; i++) {
    if (s[i] == '\0') s[i] = ' ';
  }
}

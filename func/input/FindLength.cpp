/*
 * Searches from the end, so blanks inside the text do not stop it; an empty field gives 0, as a
 * single character does.
 */
#include "func/input/input.h"

void FindLength(const char* s, short* last, short width) {
  *last = 0;
  for (short i = width - 1; i >= 0; i--) {
    if (s[i] != ' ' && s[i] != '\0') {
      *last = i;
      return;
    }
  }
}

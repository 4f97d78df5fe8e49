/*
 * Blanks trailing NULs, '{' and backslashes, working backwards until another character stops it; a
 * backslash at index 2, as in "C:\", stays.
 */
#include "func/tree/tree.h"

void UnSlash(char* entry, short size) {
  for (short i = size - 1; i >= 0; i--) {
    if (entry[i] == '\0' || entry[i] == '{') entry[i] = ' ';
    if (entry[i] == '\\' && i != 2) entry[i] = ' ';
    if (entry[i] != ' ') return;
  }
}

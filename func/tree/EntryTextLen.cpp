/*
 * Measures an entry without its trailing blanks, reading at most width characters; 0 means a blank
 * entry.
 */
#include "func/tree/tree.h"

short EntryTextLen(const char* entry, short width) {
  short len = 0;
  while (len < width && entry[len] != '\0') len++;
  while (len > 0 && entry[len - 1] == ' ') len--;
  return len;
}

#include "func/tree/tree.h"

void AddSlash(char* entry, short size) {
  short i = size - 1;
  for (; i >= 0; i--) {
    if (entry[i] == '\0' || entry[i] == '{') entry[i] = ' ';
    if (entry[i] != ' ') break;
  }
  if (i < 0) {
    entry[0] = '\0';
    return;
  }
  if (entry[i] == '\\') {
    entry[i + 1] = '\0';
    return;
  }
  // A text that fills the field keeps every character and sorts without the
  // backslash: it can have no sub-directory in the list to sort against.
  if (i + 2 < size) {
    entry[i + 1] = '\\';
    entry[i + 2] = '\0';
  } else {
    entry[i + 1] = '\0';
  }
}

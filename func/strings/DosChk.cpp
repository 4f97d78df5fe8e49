#include "func/state.h"
#include "func/strings/collation.h"

short DosChk(char c, short* index) {
  short i;

  *index = -1;
  /* exactly the eight entries: a NUL must not match the table's end */
  for (i = 0; i < 8; i++) {
    if (dos_char[i] == c) {
      *index = i;
      break;
    }
  }
  return *index;
}

/*
 * Finds the class of the current code letter and its run of eight slots, so class 2 gives 16 to
 * 23; an unknown letter gives position -1.
 */
#include "func/state.h"
#include "func/tree/tree.h"

void DosAttrCheck(short* pos, short* start, short* end) {
  for (short c = 0; c < 7; c++) {
    if (dos_attr_val_code[c] == dos_attr_type[0]) {
      *pos = c;
      *start = 8 * c;
      *end = 8 * c + 7;
      return;
    }
  }
  *pos = -1;
  *start = 0;
  *end = 0;
}

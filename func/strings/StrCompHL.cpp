#include "func/state.h"
#include "func/strings/collation.h"

void StrCompHL(const char* a, const char* b, short first_a, short last_a, short first_b) {
  short i, j;
  char ca, cb;
  short ka, kb, da, db;

  comp_HL_result = 0;
  i = first_a;
  j = first_b;
  while (i <= last_a) {
    ca = a[i - 1];
    cb = b[j - 1];
    if (ca == ' ' && cb == ' ') {
      comp_HL_result = 0;
      return;
    }
    /* the listed entry's padding or a version mark ends the name */
    if (cb == ' ' || cb == ';') {
      comp_HL_result = 1;
      return;
    }
    if (ca == cb) {
      i++;
      j++;
      continue;
    }
    DosChk(ca, &ka);
    DosChk(cb, &kb);
    if (ka >= 0 || kb >= 0) {
      /* the backslash keeps one directory's entries in front of a longer name */
      if (ca == ';' || ca == '\\') {
        comp_HL_result = -1;
        return;
      }
      if (cb == '\\') {
        comp_HL_result = 1;
        return;
      }
    } else if (CharDec(ca, &da) > 0 && CharDec(cb, &db) > 0) {
      if (da >= 97) da -= 32;
      if (db >= 97) db -= 32;
      if (da == db) {
        i++;
        j++;
        continue;
      }
      comp_HL_result = (da < db) ? -1 : 1;
      return;
    }
    comp_HL_result = ((signed char)ca < (signed char)cb) ? -1 : 1;
    return;
  }
}

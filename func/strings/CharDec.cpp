/*
 * Looks a letter up in the upper-case table, then the lower-case one; 0 means no match, which
 * StrCompHL takes as not a letter.
 */
#include "func/state.h"
#include "func/strings/collation.h"

short CharDec(char c, short* value) {
  short i;

  *value = 0;
  for (i = 0; i < 26; i++) {
    if (alpha_upper[i] == c) {
      *value = dec_upper[i];
      return *value;
    }
  }
  for (i = 0; i < 26; i++) {
    if (alpha_lower[i] == c) {
      *value = dec_lower[i];
      return *value;
    }
  }
  return *value;
}

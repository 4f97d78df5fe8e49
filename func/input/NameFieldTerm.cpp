/*
 * Gives last + 1 as the width to draw, so 7 gives 8, but 30 when last is negative or the sum
 * passes 31.
 */
#include <string.h>

#include "func/input/fields.h"
#include "func/strings/strings.h"

short NameFieldTerm(char* field) {
  short last;

  StrTerm(field, strlen(field), &last);
  if (last < 0 || last + 1 > 31) return 30;
  return last + 1;
}

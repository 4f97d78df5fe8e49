/*
 * Reads a decimal number from fixed positions of a string by way of the shared buffer inkey, whose
 * earlier text is lost.
 */
#include "func/state.h"
#include "func/strings/strings.h"
#include "tally/tally.h"

void StrInt(const char* s, short first, short length, short* value) {
  short i, sign, result;

  StrCopy(inkey, s, first, first + length - 1, 1);
  i = 0;
  while (inkey[i] == ' ') i++;
  sign = 1;
  if (inkey[i] == '-' || inkey[i] == '+') {
    if (inkey[i] == '-') sign = -1;
    i++;
  }
  result = 0;
  while (inkey[i] >= '0' && inkey[i] <= '9') {
    result = static_cast<short>(result * 10 + (inkey[i] - '0'));
    i++;
  }
  *value = static_cast<short>(sign * result);
}

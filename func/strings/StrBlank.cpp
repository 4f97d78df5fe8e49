/*
 * Blanks positions p to n and puts the NUL behind them, so n of 50 needs 51 bytes.
 */
#include "func/strings/strings.h"

void StrBlank(char* s, short p, short n) {
  for (short i = p; i <= n; i++) s[i - 1] = ' ';
  s[n] = '\0';
}

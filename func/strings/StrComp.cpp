/*
 * Compares positions f to t of s with r from position g on and leaves 0 or 1 in comp_result. A NUL
 * does not end the comparison, so both buffers must cover the whole range.
 */
#include "func/state.h"
#include "func/strings/strings.h"

static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

void StrComp(const char* s, const char* r, short f, short t, short g, short case_flag) {
  comp_result = 0;
  short j = g;
  for (short i = f; i <= t; i++, j++) {
    const char a = s[i - 1];
    const char b = r[j - 1];
    if (a == b) continue;
    if (case_flag != 0 && IsLetter(a) && IsLetter(b)) {
      // Folds a to the case of b, so 'a' matches 'A'; characters other than letters must be
      // identical.
      const bool lower_b = b >= 'a' && b <= 'z';
      if ((lower_b ? Lower(a) : Upper(a)) == b) continue;
    }
    comp_result = 1;
    return;
  }
}

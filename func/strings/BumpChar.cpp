/*
 * Right-justifies a string in place within w characters, which takes w + 1 bytes. A lone "0"
 * becomes all fill, and text longer than w stays unchanged.
 */
#include <cstring>

#include "func/strings/strings.h"

void BumpChar(char* s, short w, char fill) {
  const short len = static_cast<short>(std::strlen(s));
  if (len == 1 && s[0] == '0') {
    for (short i = 0; i < w; i++) s[i] = fill;
    s[w] = '\0';
    return;
  }
  if (len > w) return;
  if (len < w) {
    // Moves from the right end so that no character is overwritten before it is copied: "12" with
    // w 5 goes to indexes 3 and 4.
    for (short from = len - 1, to = w - 1; from >= 0; from--, to--) {
      s[to] = s[from];
      s[from] = fill;
    }
    for (short i = 0; i < w - len; i++) s[i] = fill;
  }
  s[w] = '\0';
}

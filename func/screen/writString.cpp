#include <cstring>

#include "func/screen/screen.h"
#include "func/state.h"

void writString(const char* s, short colour, short pg) {
  short cols;
  short col;
  short row;
  getMode(&cols);
  getxy(&col, &row, pg);

  short last = static_cast<short>(std::strlen(s)) - 1;
  if (last > 46) last = 46;
  const short whole = last;
  while (last >= 0 && s[last] == ' ') last--;
  // An all-blank string, or one whose only non-blank is its first character,
  // is written with its blanks.
  if (last <= 0) last = whole;
  if (last > lchr) last = lchr;

  for (short i = 0; i <= last && s[i] != '\0'; i++) {
    writChar(s[i], colour, pg);
    if (++col >= cols) {
      col = 0;
      row++;
    }
    gotoxy(col, row, page);
  }
}

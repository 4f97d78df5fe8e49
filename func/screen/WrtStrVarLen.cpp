/*
 * Writes from the cursor through index n or up to the NUL, whichever comes first; n of 0 writes
 * nothing.
 */
#include "func/screen/screen.h"

void WrtStrVarLen(const char* s, short colour, short pg, short n) {
  if (n == 0) return;
  short cols;
  short col;
  short row;
  getMode(&cols);
  getxy(&col, &row, pg);
  for (short i = 0; i <= n && s[i] != '\0'; i++) {
    writChar(s[i], colour, pg);
    // Columns count from 0 here, so on an 80-column screen column 79 is followed by column 0 of
    // the next row.
    if (++col >= cols) {
      col = 0;
      row++;
    }
    gotoxy(col, row, pg);
  }
}

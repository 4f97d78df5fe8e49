/*
 * Prints entries from index on, down the first column and then down the second if there is one,
 * until the rows or the 300 slots run out.
 */
#include <cstring>

#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"

void EnvPrint(short first_row, short last_row, short col, short second_col, short width,
              short index) {
  short row = first_row;
  for (short i = index; i >= 0 && i <= 299; i++) {
    if (row > last_row) {
      // Once col equals second_col both columns are full.
      if (second_col <= 0 || second_col == col) return;
      col = second_col;
      row = first_row;
    }
    short blank;
    StrBlankCheck(showarr[i], width, &blank);
    // A skipped entry uses up no row.
    if (blank == 1 || std::strlen(showarr[i]) < 3) continue;
    EnvPrt(showarr[i], row, col, width);
    row++;
  }
}

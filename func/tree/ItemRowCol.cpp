/*
 * Moves the highlight through the list: the old entry is redrawn in bclr, the row steps or the
 * page turns, and the new entry is drawn in hwin. Direction 2 is up and 3 is down; other values
 * just return to col1.
 */
#include "func/state.h"
#include "func/tree/tree.h"

namespace {

// The entry under the highlight; the last slot for a row past the list.
const char* EntryAt(short row, short first_row) {
  // On a page that starts at row 17 with env_page_num 22, row 20 shows entry 25.
  short index = row - first_row + env_page_num;
  if (index > 299) index = 299;
  return showarr[index];
}

}  // namespace

void ItemRowCol(short* row, short* col, short direction, short first_row, short last_row,
                short col1, short second_col, short width) {
  const short index = *row - first_row + env_page_num;
  // Has to come before any paging, since EnvPage changes env_page_num and the row would then stand
  // for another entry.
  ShowItem(*row, *col, EntryAt(*row, first_row), bclr);

  if (direction == 2) {
    // Going up from the first row turns back a page and leaves the highlight on that row.
    if (*row == first_row) {
      env_down = -1;
      EnvPage(first_row, last_row, col1, second_col, width);
      *col = col1;
    } else {
      (*row)--;
    }
  } else if (direction == 3) {
    // The bottom row and the last list entry both turn the page forward.
    if (*row >= last_row || index >= show_num) {
      env_down = 0;
      EnvPage(first_row, last_row, col1, second_col, width);
      *row = first_row;
      *col = col1;
    } else {
      (*row)++;
    }
  } else {
    *col = col1;
  }

  ShowItem(*row, *col, EntryAt(*row, first_row), hwin);
}

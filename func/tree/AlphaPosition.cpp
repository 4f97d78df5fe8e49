#include "func/state.h"
#include "func/tree/tree.h"

void AlphaPosition(short key, short first_row, short last_row, short col, short second_col,
                   short width) {
  const bool highlight = second_col != 99;
  if (!highlight) second_col = 0;

  short target = key;
  if (key >= 'a' && key <= 'z') {
    target = key - 32;
  } else if (key > 'Z' && key < 'a') {
    target = key - 32;
  } else if (key == ' ') {
    target = 0;
  }

  // A list of paths is compared at the first letter after the first entry's
  // last backslash: the file name, or the top-level directory's name.
  short pos = 0;
  if (showarr[0][1] == ':') {
    pos = 3;
    for (short i = 0; i < 50 && showarr[0][i] != '\0'; i++) {
      if (showarr[0][i] == '\\') pos = i + 1;
    }
  }

  short found = 0;
  for (short i = 0; i <= show_num && i < 300; i++) {
    if (static_cast<signed char>(showarr[i][pos]) >= target) {
      found = i;
      break;
    }
  }
  env_page_num = found;
  env_down = 1;
  EnvPage(first_row, last_row, col, second_col, width);
  if (highlight) ShowItem(first_row, col, showarr[env_page_num], hwin);
}

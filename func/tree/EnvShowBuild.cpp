/*
 * Rebuilds the displayed list from the directory tree, skipping slots without a drive colon, such
 * as the unused ones filled with '{'.
 */
#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"

void EnvShowBuild() {
  for (short i = 0; i < 300; i++) StrBlank(showarr[i], 1, 50);
  show_num = 0;
  for (short i = 0; i < 192; i++) {
    if (filepath[i][1] != ':') continue;
    short last;
    StrCopy(showarr[show_num], filepath[i], 1, 50, 1);
    StrTerm(showarr[show_num], 50, &last);
    show_num++;
  }
  // Turns the count into the last index, which is -1 for an empty list.
  show_num--;
  list_cut = 0;
}

/*
 * Turns a pixel position into a text cell and looks for it among up to ten areas, the list ending
 * early at an entry with row and column 0. The code is blanked first, so a miss leaves a blank.
 */
#include "func/input/input.h"
#include "func/state.h"
#include "func/strings/strings.h"

void MosDesFind(short y, short x) {
  StrBlank(dos_func_code, 1, 1);
  const short row = y / 16 + 1;
  const short col = x / 8 + 1;
  for (short i = 0; i < 10; i++) {
    if (frow[i] == 0 && fcol[i] == 0) return;
    if (frow[i] == row && fcol[i] <= col && col <= fend[i]) {
      dos_func_code[0] = static_cast<char>(fcd[i]);
      dos_func_code[1] = '\0';
      return;
    }
  }
}

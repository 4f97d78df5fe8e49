/*
 * Blanks a field and shows it as empty; s needs capacity + 1 bytes, since the NUL goes behind the
 * last blank.
 */
#include "func/screen/screen.h"
#include "func/strings/strings.h"
#include "platform/graph.h"

void Str_Blank_Show(char* s, short capacity, short n, short row, short col, short colour,
                    short pg) {
  StrBlank(s, 1, capacity);
  gfx::_settextposition(row, col);
  WrtStrVarLen(s, colour, pg, n);
}

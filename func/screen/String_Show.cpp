/*
 * Writes text at a given cell, positioning first because WrtStrVarLen starts at the cursor.
 */
#include "func/screen/screen.h"
#include "platform/graph.h"

void String_Show(const char* s, short n, short row, short col, short colour, short pg) {
  gfx::_settextposition(row, col);
  WrtStrVarLen(s, colour, pg, n);
}

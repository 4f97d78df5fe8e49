/*
 * Draws the border of a box around one list entry and leaves its position in rw and cl.
 */
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/tree/tree.h"
#include "platform/graph.h"

void ShowItem(short row, short col, const char* entry, short colour) {
  CalcXY(row, col, entry);
  gfx::_setcolor(colour);
  gfx::_rectangle(gfx::_GBORDER, x1_xy, y1_xy, x2_xy, y2_xy);
  rw = row;
  cl = col;
}

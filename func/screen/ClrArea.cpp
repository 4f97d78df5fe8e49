#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/graph.h"

void ClrArea(short row, short col, short colour, short len) {
  StrBlank(vline, 1, 129);
  // len - 1 blanks; a length outside the line buffer is held to its ends.
  short end = len - 1;
  if (end < 0) end = 0;
  if (end > 129) end = 129;
  vline[end] = '\0';
  CalcXY(row, col, vline);
  gfx::_setviewport(x1_xy, y1_xy, x2_xy, y2_xy);
  gfx::_setcolor(colour);
  gfx::_clearscreen(gfx::_GVIEWPORT);
  gfx::_setviewport(0, 0, 639, 479);
}

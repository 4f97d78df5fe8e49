/*
 * Clears one pixel rectangle through a temporary viewport, then restores the full 640x480 one for
 * later drawing.
 */
#include "func/screen/screen.h"
#include "platform/graph.h"

void SetArea(short x1, short y1, short x2, short y2, short colour) {
  gfx::_setviewport(x1, y1, x2, y2);
  gfx::_setcolor(colour);
  gfx::_clearscreen(gfx::_GVIEWPORT);
  gfx::_setviewport(0, 0, 639, 479);
}

/*
 * Shows the mouse cursor through driver function 1 when a mouse is in use.
 */
#include "func/screen/screen.h"
#include "func/state.h"

void MouseCursorOn() {
  if (!MouseInUse()) return;
  m1 = 1;
  mouse(&m1, &m2, &m3, &m4);
}

/*
 * Hides the mouse cursor through driver function 2 when a mouse is in use.
 */
#include "func/screen/screen.h"
#include "func/state.h"

void MouseCursorOff() {
  if (!MouseInUse()) return;
  m1 = 2;
  mouse(&m1, &m2, &m3, &m4);
}

/*
 * Resets the driver with function 0, whose answer overwrites m1 to m4.
 */
#include "func/screen/screen.h"
#include "func/state.h"

void MouseInit() {
  if (!MouseInUse()) return;
  m1 = 0;
  mouse(&m1, &m2, &m3, &m4);
}

/*
 * Adds up the function 5 press counts of buttons 0 and 1; asking also clears the driver's count
 * for that button.
 */
#include "func/screen/screen.h"

short MousePresses() {
  short ax, bx, cx, dx;
  short total = 0;

  for (short button = 0; button < 2; button++) {
    // Reloaded on each pass because the previous call replaced it with the driver's answer.
    ax = 5;
    bx = button;
    cx = 0;
    dx = 0;
    mouse(&ax, &bx, &cx, &dx);
    total += bx;
  }
  return total;
}

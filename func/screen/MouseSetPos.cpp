#include "func/screen/screen.h"
#include "func/state.h"

// Puts the pointer on the centre of the text cell.
void MouseSetPos(short row, short col) {
  if (!MouseInUse()) return;
  m1 = 4;
  m3 = 8 * col - 4;
  m4 = 16 * row - 8;
  mouse(&m1, &m2, &m3, &m4);
}

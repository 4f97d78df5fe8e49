#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/dos.h"

// Waits for a key or a button; a waiting key is left for the caller to read.
// A button still held from a press already reported is no new click: a
// held click answers one prompt only.
void MouseGetStatus() {
  m2 = 0;
  if (!MouseInUse()) return;
  while (dos::kbhit() == 0) {
    m1 = 3;
    m2 = 0;
    mouse(&m1, &m2, &m3, &m4);
    if (m2 != 0 && MousePresses() != 0) return;
    m2 = 0;
  }
}

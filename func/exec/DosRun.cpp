/*
 * Runs work_str through the command interpreter on a cleared text screen, then waits for a key or
 * mouse button.
 */
#include "func/exec/exec.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/dos.h"
#include "platform/graph.h"

void DosRun() {
  dos::flushall();
  gfx::_setvideomode(gfx::_TEXTBW80);
  dos::system("CLS");
  dos::system(work_str);
  dos::flushall();

  gfx::_settextposition(15, 50);
  writString("Press A Key . . .", htclr, page);
  MouseCursorOn();
  MouseSetPos(6, 40);
  MouseGetStatus();
  MouseCursorOff();
  // An extended key arrives as 0 and then a second code; both are read so that none stays behind.
  if (m2 == 0 && dos::getch() == 0) dos::getch();
}

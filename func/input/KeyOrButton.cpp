/*
 * Lets the mouse answer first and reads the keyboard only when no button is reported, so a click
 * never waits for a key.
 */
#include "func/input/fields.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/dos.h"

short KeyOrButton(short* code) {
  short first;

  *code = 0;
  MouseCursorOn();
  MouseGetStatus();
  MouseCursorOff();
  if (m2 != 0) return -1;
  first = dos::getch();
  *code = first;
  if (first == 0) *code = dos::getch();
  return first;
}

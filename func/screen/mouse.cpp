/*
 * Passes four registers to interrupt 33h and copies the same four back, so each argument is both
 * input and output. A caller that repeats a call must load the function number again.
 */
#include "func/screen/screen.h"
#include "platform/dos.h"

void mouse(short* ax, short* bx, short* cx, short* dx) {
  union dos::REGS regs = {};
  regs.x.ax = static_cast<unsigned short>(*ax);
  regs.x.bx = static_cast<unsigned short>(*bx);
  regs.x.cx = static_cast<unsigned short>(*cx);
  regs.x.dx = static_cast<unsigned short>(*dx);
  dos::int86(0x33, &regs, &regs);
  *ax = static_cast<short>(regs.x.ax);
  *bx = static_cast<short>(regs.x.bx);
  *cx = static_cast<short>(regs.x.cx);
  *dx = static_cast<short>(regs.x.dx);
}

/*
 * Asks BIOS function 0Fh for the video mode and the number of text columns.
 */
#include "func/screen/screen.h"
#include "platform/dos.h"

short getMode(short* cols) {
  union dos::REGS regs = {};
  regs.h.ah = 0x0F;
  dos::int86(0x10, &regs, &regs);
  *cols = regs.h.ah;
  return regs.h.al;
}

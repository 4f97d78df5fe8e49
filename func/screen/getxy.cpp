/*
 * Reads a page's cursor with BIOS function 03h; both coordinates count from 0, while
 * _settextposition counts from 1.
 */
#include "func/screen/screen.h"
#include "platform/dos.h"

void getxy(short* col, short* row, short pg) {
  union dos::REGS regs = {};
  regs.h.ah = 0x03;
  regs.h.bh = static_cast<unsigned char>(pg);
  dos::int86(0x10, &regs, &regs);
  *col = regs.h.dl;
  *row = regs.h.dh;
}

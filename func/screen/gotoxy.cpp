/*
 * Moves a page's cursor with BIOS function 02h, taking the 0-based coordinates that getxy returns;
 * each is cut to one byte.
 */
#include "func/screen/screen.h"
#include "platform/dos.h"

void gotoxy(short col, short row, short pg) {
  union dos::REGS regs = {};
  regs.h.ah = 0x02;
  regs.h.bh = static_cast<unsigned char>(pg);
  regs.h.dh = static_cast<unsigned char>(row);
  regs.h.dl = static_cast<unsigned char>(col);
  dos::int86(0x10, &regs, &regs);
}

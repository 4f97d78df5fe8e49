/*
 * Writes one character with its colour through BIOS function 09h, which leaves the cursor where it
 * is; the string writers advance it with gotoxy.
 */
#include "func/screen/screen.h"
#include "platform/dos.h"

void writChar(char c, short colour, short pg) {
  union dos::REGS regs = {};
  regs.h.ah = 0x09;
  regs.h.al = static_cast<unsigned char>(c);
  regs.h.bh = static_cast<unsigned char>(pg);
  regs.h.bl = static_cast<unsigned char>(colour);
  regs.x.cx = 1;
  dos::int86(0x10, &regs, &regs);
}

/*
 * Makes the same BIOS query as getMode but keeps BH, the active page.
 */
#include "func/screen/screen.h"
#include "platform/dos.h"

short getPage() {
  union dos::REGS regs = {};
  regs.h.ah = 0x0F;
  dos::int86(0x10, &regs, &regs);
  return regs.h.bh;
}

#include "func/input/fields.h"
#include "platform/dos.h"

short DisketteTry(short bios_drive) {
  union dos::REGS regs = {};
  struct dos::diskinfo_t info = {};
  short answered;

  /* verify one sector: cylinder 0, head 0, sector 2 */
  regs.h.ah = 4;
  regs.h.al = 1;
  regs.h.ch = 0;
  regs.h.cl = 2;
  regs.h.dh = 0;
  regs.h.dl = bios_drive;
  dos::int86(0x13, &regs, &regs);
  /* 1 is an invalid request: a drive the service does not know passes */
  answered = (regs.h.ah == 0 || regs.h.ah == 1);
  info.drive = bios_drive;
  dos::_bios_disk(dos::_DISK_RESET, &info);
  return answered;
}

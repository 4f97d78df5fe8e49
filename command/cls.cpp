#include "command/interpreter.h"
#include "platform/dos.h"

namespace {

constexpr unsigned char kGraphicsMode = 18;
constexpr unsigned char kTextRows = 25;
constexpr unsigned char kGraphicsRows = 30;      // 8x16 cells over 480 lines
constexpr unsigned char kBlankAttribute = 0x07;  // light grey on black

}  // namespace

// Clears the screen of whatever mode is set, as the BIOS scrolls a whole
// window away, and puts the cursor home.
int CmdCls(const char*) {
  union dos::REGS regs;
  regs.h.ah = 0x0F;
  dos::int86(0x10, &regs, &regs);
  int graphics = regs.h.al == kGraphicsMode;
  unsigned char columns = regs.h.ah;
  unsigned char page = regs.h.bh;

  regs.h.ah = 0x06;
  regs.h.al = 0;  // the whole window
  regs.h.bh = graphics ? 0 : kBlankAttribute;
  regs.h.ch = 0;
  regs.h.cl = 0;
  regs.h.dh = (graphics ? kGraphicsRows : kTextRows) - 1;
  regs.h.dl = columns - 1;
  dos::int86(0x10, &regs, &regs);

  regs.h.ah = 0x02;
  regs.h.bh = page;
  regs.h.dh = 0;
  regs.h.dl = 0;
  dos::int86(0x10, &regs, &regs);
  return 0;
}

/*
 * Routes a software interrupt to its handler by number and hands back the registers it leaves,
 * with AX as the return value.
 */
#include "platform/core/interrupts.h"
#include "platform/dos.h"

namespace dos {

int int86(int intno, union REGS* in, union REGS* out) {
  // Handlers fill this copy while reading in, so in and out may be the same union.
  REGS result = *in;
  result.x.cflag = 0;
  switch (intno) {
    case 0x10:
      kv::videoInterrupt(*in, result);
      break;
    case 0x13:
      kv::diskInterrupt(*in, result);
      break;
    case 0x21:
      kv::dosInterrupt(*in, result);
      break;
    case 0x33:
      kv::mouseInterrupt(*in, result);
      break;
    default:
      // Nothing is installed on other vectors: registers come back unchanged.
      break;
  }
  *out = result;
  return result.x.ax;
}

int intdos(union REGS* in, union REGS* out) { return int86(0x21, in, out); }

}  // namespace dos

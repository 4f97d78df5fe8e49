// One video BIOS call, as the programs make it, for tests and benchmarks.
#pragma once

#include "platform/dos.h"

namespace testsupport {

inline dos::REGS bios(unsigned char ah, unsigned char al, unsigned short bx = 0,
                      unsigned short cx = 0, unsigned short dx = 0) {
  dos::REGS in{};
  in.h.ah = ah;
  in.h.al = al;
  in.x.bx = bx;
  in.x.cx = cx;
  in.x.dx = dx;
  dos::REGS out{};
  dos::int86(0x10, &in, &out);
  return out;
}

}  // namespace testsupport

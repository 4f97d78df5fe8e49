// The handlers behind dos::int86, one per interrupt the machine serves.
#pragma once

#include "platform/dos.h"

namespace kv {

void videoInterrupt(const dos::REGS& in, dos::REGS& out);  // 10h
// 13h; int86 carries no segment registers, so the buffer ES:BX would point
// at comes from _bios_disk (null through int86).
void diskInterrupt(const dos::REGS& in, dos::REGS& out, void* buffer = nullptr);
void dosInterrupt(const dos::REGS& in, dos::REGS& out);    // 21h
void mouseInterrupt(const dos::REGS& in, dos::REGS& out);  // 33h

}  // namespace kv

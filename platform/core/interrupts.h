// The handlers behind dos::int86, one per interrupt the machine serves.
#pragma once

#include "platform/dos.h"

namespace kv {

void videoInterrupt(const dos::REGS& in, dos::REGS& out);  // 10h
void diskInterrupt(const dos::REGS& in, dos::REGS& out);   // 13h
void dosInterrupt(const dos::REGS& in, dos::REGS& out);    // 21h
void mouseInterrupt(const dos::REGS& in, dos::REGS& out);  // 33h

}  // namespace kv

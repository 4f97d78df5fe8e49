// Placeholder until the DOS module lands.
#include <cstring>

#include "platform/core/machine.h"

#include "platform/core/interrupts.h"
#include "platform/dosfs/diskettes.h"
#include "platform/dosfs/dos_state.h"

namespace kv {
void startDosProcess() {}
// Zeroes leave each slot's kind at none, so driveSlot gives null for it; currentDrive 0 is below
// A, which is 1.
void initialiseDos(DosState& dos) { std::memset(&dos, 0, sizeof dos); }
void dosInterrupt(const dos::REGS&, dos::REGS&) {}
void diskInterrupt(const dos::REGS&, dos::REGS&) {}
bool swapDiskette(int) { return false; }
}  // namespace kv

// Placeholder until the input module lands.
#include <cstring>

#include "platform/core/machine.h"

#include "platform/core/interrupts.h"
#include "platform/input/input_state.h"

namespace kv {
void startInputProcess() {}
void initialiseInput(InputState& input) { std::memset(&input, 0, sizeof input); }
void mouseInterrupt(const dos::REGS&, dos::REGS&) {}
}  // namespace kv
namespace dos {
int kbhit() { return 0; }
int getch() { return 27; }
}  // namespace dos

// Placeholder until the terminal presenter lands.
#include <cstring>

#include "platform/core/machine.h"

#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_state.h"

namespace kv {
void startTerminalProcess() {}
void initialiseTerminal(TerminalState& terminal) { std::memset(&terminal, 0, sizeof terminal); }
std::unique_ptr<LiveInput> openTerminalInput() { return nullptr; }
void presentScreen() {}
}  // namespace kv

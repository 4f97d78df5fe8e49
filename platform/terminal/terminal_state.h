// What the terminal currently shows, so whichever process draws next sends
// only what changed.
#pragma once

#include <cstdint>

namespace kv {

struct TerminalState {
  std::uint8_t active;  // a terminal presenter owns the screen
};

void initialiseTerminal(TerminalState& terminal);

}  // namespace kv

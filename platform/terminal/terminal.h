// The terminal presenter and the live input it decodes.
#pragma once

#include <memory>

#include "platform/input/live_input.h"

namespace kv {

// The terminal's input, or null when the machine is headless.
std::unique_ptr<LiveInput> openTerminalInput();

// Shows what changed in video memory since the terminal last showed it.
// Does nothing when headless.
void presentScreen();

}  // namespace kv

// The terminal presenter and the live input it decodes.
#pragma once

#include <memory>

#include "platform/input/live_input.h"
#include "platform/terminal/key_decoder.h"

namespace kv {

// Puts a key or a mouse report into the machine as the terminal's go: the
// machine's own keys change diskettes, the rest reach the programs.
void deliverInput(const InputEvent& event);

// The terminal's input, or null when the machine is headless.
std::unique_ptr<LiveInput> openTerminalInput();

// Shows what changed in video memory since the terminal last showed it.
// Does nothing when headless.
void presentScreen();

}  // namespace kv

// Keys the machine keeps for itself: a person changing diskettes.
#pragma once

#include "platform/terminal/key_decoder.h"

namespace kv {

// F11 changes the diskette in A:, F12 the one in B: (programs here never
// ask for either); 0 for any other key, which goes to the program.
int machineKeyDrive(const InputEvent& event);

}  // namespace kv

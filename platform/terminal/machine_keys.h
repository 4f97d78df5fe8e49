// Keys the machine keeps for itself: a person changing diskettes.
#pragma once

#include "platform/dosfs/diskettes.h"
#include "platform/terminal/key_decoder.h"

namespace kv {

// F11 changes the diskette in A:, F12 the one in B:, with Shift the other way
// round (programs here never ask for either); 0 for any other key, which goes
// to the program.
int machineKeyDrive(const InputEvent& event);

// The way a machine key turns through the box.
DisketteTurn machineKeyTurn(const InputEvent& event);

}  // namespace kv

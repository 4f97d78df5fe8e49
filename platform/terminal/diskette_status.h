// What a person at the terminal is told of the diskettes: which one is in
// each diskette drive, in the window title and on a line below the screen.
#pragma once

#include <string>

#include "platform/dosfs/dos_state.h"

namespace kv {

struct DisketteStatus {
  std::string title;  // "KVMENU - A: DISK02 (2/3)  B: empty" and the keys that change them
  std::string line;   // the same below the screen
};

// From the drive map; program is the name the title starts with.
DisketteStatus disketteStatus(const DosState& dos, const std::string& program);

}  // namespace kv

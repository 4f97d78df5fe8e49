// The terminal as the machine's screen and keyboard: set up by the first
// process that shows or reads something, shared by the programs it starts,
// and put back by that process however it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminal_state.h"
#include "platform/video/video_memory.h"

namespace kv {

// False in a process that must never touch the terminal (headless).
bool liveTerminal();

// Counts the machines this process has had (tests make one per case), so
// what a process keeps about one machine is not taken for another's.
std::uint64_t machineEpoch();

// Sets the terminal up unless a process of the machine already has; false
// when it cannot be. Call with the machine locked.
bool claimTerminal(TerminalState& terminal);

// True once after the window changed size (SIGWINCH came).
bool takeWindowChange();

// This process's view of the terminal's capabilities (read once).
const TerminalCapabilities& terminalCapabilities();

// Writes all of bytes to the terminal.
void writeTerminal(const std::string& bytes);

// True while this process has the terminal set up (it puts it back).
bool ownsTerminal();

// Marks the calling thread as the background presenter: once a signal has
// put the terminal back, what it writes is dropped.
void markBackgroundWriter();

// What a program's last text screen leaves on the normal screen: its lines
// up to the last non-blank one, trailing blanks dropped.
std::string textScreenLeftover(const VideoMemory& video);

// This program's name, upper-cased as DOS showed it (the title starts with it).
void programName(char* name, std::size_t size);

}  // namespace kv

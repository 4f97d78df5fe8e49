// Whether the machine a process makes shows its screen in a window or at
// the terminal.
#pragma once

namespace kv {

// --window was on the command line.
void askForWindow();

// What the process that makes the machine wants: a window when asked for
// (--window, KV_PRESENT=window), or when it was started with a display and
// neither standard input nor output a terminal, as from a desktop launcher;
// never with a key script, nor with KV_PRESENT=terminal.
bool windowWanted();

}  // namespace kv

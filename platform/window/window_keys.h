// What the window's keys are to the machine: the codes DOS gave them, as the
// terminal's keys are decoded.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/terminal/key_decoder.h"

namespace kv {

// A key going down: named keys (cursor keys, F1-F12, Enter, Esc, ...) and
// keys with Ctrl or Alt. Plain characters come as text instead. The print
// screen key is the machine's: it gives nothing here (see isDumpKey).
void keyDownEvents(const SDL_Keysym& key, std::vector<InputEvent>& events);

// Text typed: each character as its code page 437 code; none while Ctrl or
// Alt is held (keyDownEvents gave those keys).
void textEvents(const char* utf8, SDL_Keymod held, std::vector<InputEvent>& events);

// The print screen key writes a screen dump, as DOS printed the screen.
bool isDumpKey(const SDL_Keysym& key);

}  // namespace kv

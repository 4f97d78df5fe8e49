// What this terminal can do, from terminfo, with the xterm forms where
// terminfo knows nothing.
#pragma once

#include <string>

#include "platform/terminal/terminal_state.h"

namespace kv {

struct TerminalCapabilities {
  std::string enterAlternateScreen;
  std::string leaveAlternateScreen;
  std::string hideCursor;
  std::string showCursor;
  bool cursorStyles = false;  // DECSCUSR (CSI n SP q) is understood
  std::string resetCursorStyle;
  ColourDepth colourDepth = ColourDepth::kSixteen;
};

// Reads terminfo for TERM (on standard output) and COLORTERM.
TerminalCapabilities loadTerminalCapabilities();

// COLORTERM and the terminfo colour count decide the depth.
ColourDepth chooseColourDepth(const char* colorTerm, int terminfoColours);

}  // namespace kv

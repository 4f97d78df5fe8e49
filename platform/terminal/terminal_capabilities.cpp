/*
 * Collects the control strings and colour depth of the terminal, from terminfo where it can be
 * read and from fixed xterm strings and the environment otherwise.
 */
#include "platform/terminal/terminal_capabilities.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kv {

namespace {

// A terminfo string, or fallback when terminfo could not be read; empty when
// terminfo says the terminal lacks it.
std::string capability(bool known, const char* name, const char* fallback) {
  if (!known) {
    return fallback;
  }
  const char* value = tigetstr(const_cast<char*>(name));
  // tigetstr gives null for a missing string and -1 for a name that is no string capability.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
    return "";
  }
  return value;
}

}  // namespace

ColourDepth chooseColourDepth(const char* colorTerm, int terminfoColours) {
  if (colorTerm != nullptr &&
      (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0)) {
    return ColourDepth::kTrue;
  }
  // Negative counts, which tigetnum returns for a missing number, also end at sixteen colours.
  return terminfoColours >= 256 ? ColourDepth::k256 : ColourDepth::kSixteen;
}

TerminalCapabilities loadTerminalCapabilities() {
  int status = 0;
  // With a status pointer setupterm returns an error; with null it would print a message and exit.
  const bool known = setupterm(nullptr, STDOUT_FILENO, &status) == OK;
  TerminalCapabilities caps;
  caps.enterAlternateScreen = capability(known, "smcup", "\x1b[?1049h");
  caps.leaveAlternateScreen = capability(known, "rmcup", "\x1b[?1049l");
  caps.hideCursor = capability(known, "civis", "\x1b[?25l");
  caps.showCursor = capability(known, "cnorm", "\x1b[?25h");
  const std::string styles = capability(known, "Ss", "");
  caps.cursorStyles = !styles.empty();
  caps.resetCursorStyle = caps.cursorStyles ? capability(known, "Se", "\x1b[0 q") : "";
  // A terminal can list Ss without Se, and would then have no way back to its own cursor.
  if (caps.cursorStyles && caps.resetCursorStyle.empty()) {
    caps.resetCursorStyle = "\x1b[0 q";
  }
  int colours = known ? tigetnum(const_cast<char*>("colors")) : 0;
  if (!known) {
    const char* term = std::getenv("TERM");
    colours = term != nullptr && std::strstr(term, "256color") != nullptr ? 256 : 16;
  }
  caps.colourDepth = chooseColourDepth(std::getenv("COLORTERM"), colours);
  if (known) {
    // Freed only now, when the strings have been copied into caps.
    del_curterm(cur_term);
  }
  return caps;
}

}  // namespace kv

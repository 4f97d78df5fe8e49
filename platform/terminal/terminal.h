// The terminal presenter and the live input it decodes.
#pragma once

#include <memory>

namespace kv {

// Where keys and mouse reports come from when no key script is set.
class LiveInput {
 public:
  virtual ~LiveInput() = default;
  // Moves what the terminal sent into the machine's keyboard buffer and mouse
  // driver; waits at most timeoutMs for something to come (-1: no limit).
  // True when something came.
  virtual bool pump(int timeoutMs) = 0;
};

// The terminal's input, or null when the machine is headless.
std::unique_ptr<LiveInput> openTerminalInput();

// Shows what changed in video memory since the terminal last showed it.
// Does nothing when headless.
void presentScreen();

// Takes in what the terminal sent without waiting, so a Ctrl-C typed while
// a program only writes ends it, as DOS checked for it on console output.
// Does nothing when headless or while the terminal is not set up (the line
// discipline then makes Ctrl-C a signal itself).
void checkForBreak();

// The program's own break handler, as a DOS program took over Ctrl-Break:
// Ctrl-C from the terminal is then a key, and the handler is called when
// console output finds it next in the keyboard buffer; null puts the
// ending back.
void setBreakHandler(void (*handler)(int));

}  // namespace kv

// A person at the machine: where keys and the mouse come from when no key
// script is set, and where they see the screen. The presenter of a process
// (the terminal) attaches one when the process starts.
#pragma once

namespace kv {

class LiveInput {
 public:
  virtual ~LiveInput() = default;
  // Shows what changed in video memory since it was last shown.
  virtual void present() = 0;
  // Moves what the person sent into the machine's keyboard buffer and mouse
  // driver; waits at most timeoutMs for something to come (-1: no limit).
  // True when something came.
  virtual bool pump(int timeoutMs) = 0;
  // Takes in what was sent without waiting, so a Ctrl-C typed while a
  // program only writes ends it, as DOS checked for it on console output.
  virtual void checkForBreak() = 0;
};

}  // namespace kv

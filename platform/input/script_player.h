// Plays the machine's key script to the reads of the programs. Every call
// expects the machine lock held; the key reads expect the keyboard buffer
// already found empty.
#pragma once

#include "platform/input/input_state.h"

namespace kv {

enum class ScriptStep {
  KeyWaiting,  // the next key of the script is now in the keyboard buffer
  MouseFirst,  // the script goes on with a mouse event, which a key poll leaves alone
  MouseRead,   // the mouse driver now holds what the read reports
  UsedUp,      // nothing is left
  Fault,       // a {SWAP} named a drive that holds no diskettes
};

struct ScriptOutcome {
  ScriptStep step;
  ScriptEvent fault;  // the failed event when step is Fault
};

// getch: skips mouse events (a click nobody reads is lost) up to the next key.
ScriptOutcome playToKeyRead(InputState& input);
// kbhit: like a key read, but a mouse event ahead is left for the mouse read
// the program is about to make, unless it polls again without making it.
ScriptOutcome playToKeyPoll(InputState& input);
// Mouse function 3: releases a scripted click, or takes the next mouse event;
// a key ahead is left waiting and no button is reported.
ScriptOutcome playToMouseRead(InputState& input, bool keyWaiting);

// Forgets what this process's key polls saw (a new process, a new machine).
void resetScriptPolls();

}  // namespace kv

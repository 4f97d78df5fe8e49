// Where this process's keys and mouse come from, and what happens when they
// run out.
#pragma once

#include <memory>

#include "platform/input/input_state.h"
#include "platform/input/live_input.h"

namespace kv {

// The presenter of this process hands over its live input as the process
// starts; null, or none attached, when headless.
void attachLiveInput(std::unique_ptr<LiveInput> input);
// This process's live input, or null when headless.
LiveInput* liveInput();

// Console output looks for a Ctrl-C typed meanwhile (nothing when headless)
// and hands one waiting in the keyboard buffer to the program's handler.
void checkForBreak();

// The program's own break handler, as a DOS program took over Ctrl-Break:
// Ctrl-C is then a key (3), and the handler is called when console output
// finds it next in the keyboard buffer; null puts the ending back.
void setBreakHandler(void (*handler)(int));
// Ctrl-C: with a break handler set, that key; with none, the program ends as
// Ctrl-Break ended it, with kExitInterrupted.
void breakProgram();
// The break check of console output: a Ctrl-C next in the keyboard buffer
// is taken and the program's break handler called.
void handleWaitingBreak();

// A key or mouse poll found nothing: waits on the terminal as long as the
// program's polling allows (see PollPacer).
void waitAtKeyPoll(LiveInput& live);
void waitAtMousePoll(LiveInput& live);
// Input came outside such a wait (a look, or a read that waits for a key).
void inputCameOutsideWait();

// A poll (kbhit, mouse function 3) found no input left and none can come.
// The first one is answered "nothing": a program may just be looking. The
// next one is a wait that could never end, so the process ends.
void noInputLeftAtPoll();

// The key script is used up while the program waits: "key script exhausted",
// status 3. The video module's end hook writes the final dump.
[[noreturn]] void endOfInput();

// A {SWAP} of the script named a drive without diskettes.
[[noreturn]] void refuseScriptSwap(const ScriptEvent& event);

}  // namespace kv

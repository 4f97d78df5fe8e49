/*
 * Holds the process's live input and decides how long an empty poll waits and when the process
 * must end for want of input. startInputProcess resets the polling state, fills the slot and
 * registers the hook that empties it. Each wait at a poll then asks the pacer for a time, pumps
 * the live input that long and tells the pacer whether input came.
 */
#include "platform/input/input_process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/core/exit_status.h"
#include "platform/core/machine.h"
#include "platform/input/key_script.h"
#include "platform/input/poll_pacer.h"
#include "platform/input/script_player.h"

namespace kv {

namespace {

std::unique_ptr<LiveInput>& liveInputSlot() {
  // Never destroyed: the end hook that closes it runs after static destructors.
  static auto* slot = new std::unique_ptr<LiveInput>;
  return *slot;
}

// Cleared only by startInputProcess: the second poll with nothing left ends the process, however
// long after the first it comes.
bool answeredNothingLeft = false;
PollPacer pollPacer;

std::uint32_t screenGeneration() {
  Machine::Lock lock(Machine::instance());
  return machine().video.generation;
}

void closeLiveInput() { liveInputSlot().reset(); }

// The driver is there unless KV_MOUSE=0 says otherwise.
bool mouseDriverWanted() {
  const char* setting = std::getenv("KV_MOUSE");
  return setting == nullptr || std::strcmp(setting, "0") != 0;
}

}  // namespace

void initialiseInput(InputState& input) {
  input.mouse.installed = mouseDriverWanted() ? 1 : 0;
  // The pointer starts in the middle: (639 + 1) / 2 is 320, and the y below is 240.
  input.mouse.x = (kMouseMaxX + 1) / 2;
  input.mouse.y = (kMouseMaxY + 1) / 2;
  loadKeyScript(input.script);
}

void startInputProcess() {
  answeredNothingLeft = false;
  pollPacer = PollPacer();
  resetScriptPolls();
  liveInputSlot() = openTerminalInput();
  onProcessEnd(closeLiveInput);
}

LiveInput* liveInput() { return liveInputSlot().get(); }

namespace {

// The screen's generation goes to the pacer with the kind of poll. screenGeneration releases the
// machine lock before pump starts, so other processes can go on during the wait.
void waitAtPoll(LiveInput& live, PollPacer::Poll poll) {
  const bool came = live.pump(pollPacer.waitMs(poll, screenGeneration()));
  pollPacer.waited(came);
}

}  // namespace

void waitAtKeyPoll(LiveInput& live) { waitAtPoll(live, PollPacer::Poll::kKey); }

void waitAtMousePoll(LiveInput& live) { waitAtPoll(live, PollPacer::Poll::kMouse); }

void inputCameOutsideWait() { pollPacer.inputCame(); }

void noInputLeftAtPoll() {
  if (answeredNothingLeft) {
    endOfInput();
  }
  answeredNothingLeft = true;
}

void endOfInput() {
  std::fputs("key script exhausted\n", stderr);
  std::exit(kExitScriptExhausted);
}

void refuseScriptSwap(const ScriptEvent& event) {
  // Undoes the parser's numbering from 1: code 1 is A, 3 is C.
  char drive = static_cast<char>('A' + event.code - 1);
  std::fprintf(stderr, "%s: key script at byte %u: {SWAP %c%s}: drive %c: holds no diskettes\n",
               keyScriptSource().c_str(), static_cast<unsigned>(event.offset), drive,
               event.kind == ScriptEventKind::SwapBack ? " BACK" : "", drive);
  std::exit(kExitBadSetup);
}

}  // namespace kv

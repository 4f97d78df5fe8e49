// kbhit and getch over the machine's keyboard buffer.
#include "platform/core/machine.h"
#include "platform/dos.h"
#include "platform/input/input_process.h"
#include "platform/input/keyboard_buffer.h"
#include "platform/input/script_player.h"

namespace dos {

namespace {

bool keyWaiting() {
  kv::Machine::Lock lock(kv::Machine::instance());
  return !kv::keyboardEmpty(kv::machine().input.keyboard);
}

}  // namespace

int kbhit() {
  // UsedUp stands when no script is present, so such a machine goes on to the live input.
  kv::ScriptOutcome outcome{kv::ScriptStep::UsedUp, {}};
  {
    kv::Machine::Lock lock(kv::Machine::instance());
    kv::InputState& input = kv::machine().input;
    if (!kv::keyboardEmpty(input.keyboard)) {
      return 1;
    }
    if (input.script.present) {
      outcome = kv::playToKeyPoll(input);
    }
  }
  if (outcome.step == kv::ScriptStep::KeyWaiting) {
    return 1;
  }
  if (outcome.step == kv::ScriptStep::MouseFirst) {
    return 0;
  }
  if (outcome.step == kv::ScriptStep::Fault) {
    kv::refuseScriptSwap(outcome.fault);
  }
  // The lock is given up before this point, so this function does not hold it during the wait.
  if (kv::LiveInput* live = kv::liveInput()) {
    live->present();
    kv::waitAtKeyPoll(*live);
    // The wait may have brought no key, or only mouse input, so the buffer is asked again.
    return keyWaiting() ? 1 : 0;
  }
  kv::noInputLeftAtPoll();
  return 0;
}

int getch() {
  for (;;) {
    kv::ScriptOutcome outcome{kv::ScriptStep::UsedUp, {}};
    {
      kv::Machine::Lock lock(kv::Machine::instance());
      kv::InputState& input = kv::machine().input;
      if (!kv::keyboardEmpty(input.keyboard)) {
        // One code per call: an extended key gives 0 here and its scan code on the next call.
        return kv::keyboardTake(input.keyboard);
      }
      if (input.script.present) {
        outcome = kv::playToKeyRead(input);
      }
    }
    if (outcome.step == kv::ScriptStep::KeyWaiting) {
      // The script's key is now in the buffer, and the next turn takes it.
      continue;
    }
    if (outcome.step == kv::ScriptStep::Fault) {
      kv::refuseScriptSwap(outcome.fault);
    }
    kv::LiveInput* live = kv::liveInput();
    if (live == nullptr) {
      kv::endOfInput();
    }
    live->present();
    // Waits without limit, but mouse input can end the wait too, so the loop looks for a key
    // again.
    if (live->pump(-1)) {
      kv::inputCameOutsideWait();
    }
  }
}

}  // namespace dos

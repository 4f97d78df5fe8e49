#include "platform/input/script_player.h"

#include <cstdint>

#include "platform/dosfs/diskettes.h"
#include "platform/input/keyboard_buffer.h"
#include "platform/video/video.h"

namespace kv {

namespace {

constexpr std::uint32_t kNoPosition = UINT32_MAX;

// The script position at which this process's last key poll found a mouse event.
std::uint32_t polledPastMouse = kNoPosition;

bool isMouseEvent(const ScriptEvent& event) {
  return event.kind == ScriptEventKind::Click || event.kind == ScriptEventKind::Move;
}

// The pointer goes where the scripted hand moved it, read or not.
void movePointer(MouseDriver& mouse, const ScriptEvent& event) {
  mouse.x = static_cast<std::int16_t>(8 * event.column - 4);
  mouse.y = static_cast<std::int16_t>(16 * event.row - 8);
}

// Runs the {DUMP} and {SWAP} events at the head of the script. Null when the
// script is used up or a swap failed (then fault holds it).
const ScriptEvent* reachHead(KeyScript& script, ScriptOutcome& outcome) {
  while (script.position < script.length) {
    const ScriptEvent& event = script.events[script.position];
    if (event.kind == ScriptEventKind::Dump) {
      ++script.position;
      writeNumberedDump();
    } else if (event.kind == ScriptEventKind::Swap || event.kind == ScriptEventKind::SwapBack) {
      ++script.position;
      if (!swapDiskette(event.code, event.kind == ScriptEventKind::Swap ? DisketteTurn::next
                                                                        : DisketteTurn::previous)) {
        outcome = {ScriptStep::Fault, event};
        return nullptr;
      }
    } else {
      return &event;
    }
  }
  outcome = {ScriptStep::UsedUp, {}};
  return nullptr;
}

void typeKey(InputState& input, const ScriptEvent& event) {
  if (event.kind == ScriptEventKind::ExtendedKey) {
    keyboardPutExtended(input.keyboard, event.code);
  } else {
    keyboardPut(input.keyboard, event.code);
  }
}

// Takes the head event, a key or a mouse event to drop, until a key is typed.
ScriptOutcome playToKey(InputState& input, bool leaveMouse) {
  KeyScript& script = input.script;
  ScriptOutcome outcome{ScriptStep::KeyWaiting, {}};
  while (const ScriptEvent* event = reachHead(script, outcome)) {
    if (!isMouseEvent(*event)) {
      ++script.position;
      typeKey(input, *event);
      return outcome;
    }
    if (leaveMouse && input.mouse.installed && polledPastMouse != script.position) {
      polledPastMouse = script.position;
      return {ScriptStep::MouseFirst, {}};
    }
    ++script.position;
    movePointer(input.mouse, *event);
  }
  return outcome;
}

}  // namespace

ScriptOutcome playToKeyRead(InputState& input) { return playToKey(input, false); }

ScriptOutcome playToKeyPoll(InputState& input) { return playToKey(input, true); }

ScriptOutcome playToMouseRead(InputState& input, bool keyWaiting) {
  polledPastMouse = kNoPosition;
  KeyScript& script = input.script;
  MouseDriver& mouse = input.mouse;
  if (script.releasePending) {
    script.releasePending = 0;
    mouse.buttons = 0;
    return {ScriptStep::MouseRead, {}};
  }
  if (keyWaiting) {
    return {ScriptStep::MouseRead, {}};
  }
  ScriptOutcome outcome{ScriptStep::MouseRead, {}};
  const ScriptEvent* event = reachHead(script, outcome);
  if (event == nullptr || !isMouseEvent(*event)) {
    // A key ahead stays for the key read that comes next.
    return outcome;
  }
  ++script.position;
  movePointer(mouse, *event);
  if (event->kind == ScriptEventKind::Click) {
    pressButtons(mouse, event->code);
    script.releasePending = 1;
  }
  return outcome;
}

void resetScriptPolls() { polledPastMouse = kNoPosition; }

}  // namespace kv

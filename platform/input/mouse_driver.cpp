// The mouse driver on interrupt 33h.
#include <algorithm>
#include <cstdint>

#include "platform/core/interrupts.h"
#include "platform/core/machine.h"
#include "platform/input/input_process.h"
#include "platform/input/keyboard_buffer.h"
#include "platform/input/script_player.h"

namespace kv {

namespace {

constexpr std::uint16_t kResetDone = 0xFFFF;
constexpr std::uint16_t kButtonCount = 2;

void reset(MouseDriver& mouse, KeyScript& script, dos::REGS& out) {
  mouse.x = (kMouseMaxX + 1) / 2;
  mouse.y = (kMouseMaxY + 1) / 2;
  mouse.buttons = 0;
  mouse.pressed = 0;
  for (std::uint16_t& count : mouse.presses) {
    count = 0;
  }
  mouse.visibility = 0;
  // Drops the release still owed to a scripted click. Left set, it would use up the next mouse
  // read, and the script's next mouse event would come one read late.
  script.releasePending = 0;
  out.x.ax = kResetDone;
  out.x.bx = kButtonCount;
}

// Clamps to the screen after the signed reading: cx of 0xFFFF is -1 and gives column 0, where an
// unsigned 65535 would land on the right edge.
void setPosition(MouseDriver& mouse, const dos::REGS& in) {
  // The registers hold signed values: a position left of the screen is negative.
  mouse.x =
      static_cast<std::int16_t>(std::clamp<int>(static_cast<std::int16_t>(in.x.cx), 0, kMouseMaxX));
  mouse.y =
      static_cast<std::int16_t>(std::clamp<int>(static_cast<std::int16_t>(in.x.dx), 0, kMouseMaxY));
}

// Adds the buttons that went down since the last report to those held now, so a click already
// released still shows once. Clearing pressed afterwards keeps it from showing again.
void report(MouseDriver& mouse, dos::REGS& out) {
  out.x.bx = mouse.buttons | mouse.pressed;
  out.x.cx = static_cast<std::uint16_t>(mouse.x);
  out.x.dx = static_cast<std::uint16_t>(mouse.y);
  mouse.pressed = 0;
}

// Function 5: how often one button went down since the last ask, and where.
void reportPresses(MouseDriver& mouse, const dos::REGS& in, dos::REGS& out) {
  const std::uint16_t button = in.x.bx;
  out.x.ax = mouse.buttons;
  // For a button the driver does not count, only ax and bx are set; cx and dx stay as they were.
  if (button >= kButtonCount) {
    out.x.bx = 0;
    return;
  }
  out.x.bx = mouse.presses[button];
  out.x.cx = static_cast<std::uint16_t>(mouse.pressX[button]);
  out.x.dx = static_cast<std::uint16_t>(mouse.pressY[button]);
  // Only the count of the button asked for starts over; the other button keeps its own until it is
  // asked for.
  mouse.presses[button] = 0;
}

bool nothingToReport(const InputState& input) {
  return keyboardEmpty(input.keyboard) && input.mouse.buttons == 0 && input.mouse.pressed == 0;
}

// Function 3 from the live terminal: waits a little when nothing is going on.
void readLive(LiveInput& live, dos::REGS& out) {
  if (live.pump(0)) {
    inputCameOutsideWait();
  }
  bool idle;
  {
    Machine::Lock lock(Machine::instance());
    idle = nothingToReport(machine().input);
  }
  // A waiting key or a pressed button is answered at once. The lock is already released here, and
  // the report below is made after the wait, so it includes what came meanwhile.
  if (idle) {
    live.present();
    waitAtMousePoll(live);
  }
  Machine::Lock lock(Machine::instance());
  report(machine().input.mouse, out);
}

// Function 3: buttons and position.
void readButtons(dos::REGS& out) {
  ScriptOutcome outcome{ScriptStep::UsedUp, {}};
  {
    Machine::Lock lock(Machine::instance());
    InputState& input = machine().input;
    if (input.script.present) {
      // A waiting key holds back the script's next mouse event, so the program gets the two in
      // script order.
      outcome = playToMouseRead(input, !keyboardEmpty(input.keyboard));
    }
    if (outcome.step == ScriptStep::MouseRead) {
      report(input.mouse, out);
      return;
    }
  }
  if (outcome.step == ScriptStep::Fault) {
    refuseScriptSwap(outcome.fault);
  }
  if (LiveInput* live = liveInput()) {
    readLive(*live, out);
    return;
  }
  noInputLeftAtPoll();
  Machine::Lock lock(Machine::instance());
  report(machine().input.mouse, out);
}

}  // namespace

// Takes no lock itself; the script player calls it with the lock held. The pointer must be moved
// first, because its position is recorded as the place of the press.
void pressButtons(MouseDriver& mouse, std::uint16_t buttons) {
  mouse.buttons |= buttons;
  mouse.pressed |= buttons;
  for (std::uint16_t button = 0; button < kButtonCount; ++button) {
    // Bit 0 is button 0 and bit 1 is button 1, so a value of 3 counts a press for both.
    if ((buttons & (1u << button)) == 0) {
      continue;
    }
    // The count stops at INT16_MAX, so a program reading bx as signed never sees it turn negative.
    if (mouse.presses[button] < INT16_MAX) {
      ++mouse.presses[button];
    }
    mouse.pressX[button] = mouse.x;
    mouse.pressY[button] = mouse.y;
  }
}

void mouseInterrupt(const dos::REGS& in, dos::REGS& out) {
  {
    Machine::Lock lock(Machine::instance());
    MouseDriver& mouse = machine().input.mouse;
    if (!mouse.installed) {
      // No driver: the vector leads nowhere and the registers come back as they went.
      return;
    }
    switch (in.x.ax) {
      case 0:
        reset(mouse, machine().input.script, out);
        return;
      case 1:
        // Shows do not pile up beyond 1, but hides do: after two hides from 0 the value is -2, and
        // three shows bring it to 1.
        mouse.visibility = static_cast<std::int16_t>(std::min<int>(mouse.visibility + 1, 1));
        return;
      case 2:
        mouse.visibility =
            static_cast<std::int16_t>(std::max<int>(mouse.visibility - 1, INT16_MIN));
        return;
      case 4:
        setPosition(mouse, in);
        return;
      case 5:
        reportPresses(mouse, in, out);
        return;
      case 3:
        // Leaves the block to release the lock first, since readButtons takes it anew and may wait
        // on the terminal.
        break;
      default:
        return;
    }
  }
  readButtons(out);
}

}  // namespace kv

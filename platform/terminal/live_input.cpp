// The terminal's keys and mouse reports, decoded into the machine's keyboard
// buffer and mouse driver.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/core/machine.h"
#include "platform/dosfs/diskettes.h"
#include "platform/input/input_process.h"
#include "platform/input/keyboard_buffer.h"
#include "platform/terminal/background_presenter.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/machine_keys.h"
#include "platform/terminal/screen_window.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_session.h"
#include "platform/video/screen.h"

namespace kv {

namespace {

using Clock = std::chrono::steady_clock;

// How long ESC waits for the rest of a sequence before it counts as ESC.
constexpr auto kEscapePause = std::chrono::milliseconds(50);

class TerminalInput : public LiveInput {
 public:
  void present() override { presentScreen(); }
  bool pump(int timeoutMs) override;
  // Does nothing while the terminal is not set up: the line discipline then
  // makes Ctrl-C a signal itself.
  void checkForBreak() override;

 private:
  void deliver(const std::vector<InputEvent>& events);
  int waitMs(int timeoutMs) const;

  KeyDecoder decoder_;
  Clock::time_point pendingSince_{};
};

int TerminalInput::waitMs(int timeoutMs) const {
  if (!decoder_.pending()) {
    return timeoutMs;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        pendingSince_ + kEscapePause - Clock::now())
                        .count();
  const int pause = left < 0 ? 0 : static_cast<int>(left);
  return timeoutMs < 0 || pause < timeoutMs ? pause : timeoutMs;
}

bool TerminalInput::pump(int timeoutMs) {
  {
    // A terminal that cannot be set up still sends keys, as the line
    // discipline passes them on; the wait below is the same either way.
    Machine::Lock lock(Machine::instance());
    claimTerminal(machine().terminal);
  }
  std::vector<InputEvent> events;
  struct pollfd input {
    STDIN_FILENO, POLLIN, 0
  };
  int ready = 0;
  if (timeoutMs == 0) {
    ready = ::poll(&input, 1, 0);  // a look for a break, not a wait
  } else {
    InputWait waiting;
    ready = ::poll(&input, 1, waitMs(timeoutMs));
  }
  if (ready > 0) {
    char bytes[512];
    const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
      // The terminal went away: end as a hang-up ends a program.
      ::raise(SIGHUP);
      return false;
    }
    if (count > 0) {
      decoder_.feed(bytes, static_cast<std::size_t>(count), events);
      // The pause runs from the latest bytes: what waits now may be a
      // sequence that only began in them.
      pendingSince_ = Clock::now();
    }
  }
  if (decoder_.pending() && Clock::now() - pendingSince_ >= kEscapePause) {
    decoder_.flush(events);
  }
  deliver(events);
  const bool came = !events.empty() || decoder_.pending();
  if (came) {
    // The program may now work without waiting: output must show again.
    wakeBackgroundPresenter();
  }
  return came;
}

void TerminalInput::deliver(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    switch (event.kind) {
      case InputEvent::Kind::kBreak:
        breakProgram();
        break;
      case InputEvent::Kind::kRepaint: {
        Machine::Lock lock(Machine::instance());
        std::atomic_ref<std::uint32_t>(machine().terminal.repaintPending).store(1);
        break;
      }
      case InputEvent::Kind::kKey:
        deliverInput(event);
        break;
      case InputEvent::Kind::kWheel: {
        Machine::Lock lock(Machine::instance());
        TerminalState& terminal = machine().terminal;
        const int screenRows = textRows(machine().video.mode);
        terminal.top = static_cast<std::uint8_t>(scrolledTop(
            terminal.top, event.wheel, std::min<int>(screenRows, terminal.windowRows), screenRows));
        break;
      }
      case InputEvent::Kind::kMouse: {
        // The terminal's row is one of the window a small terminal shows.
        InputEvent onScreen = event;
        {
          Machine::Lock lock(Machine::instance());
          onScreen.y = static_cast<std::int16_t>(
              std::min(event.y + machine().terminal.shownTop * kCellHeight, kScreenHeight - 1));
        }
        deliverInput(onScreen);
        break;
      }
    }
  }
}

void TerminalInput::checkForBreak() {
  if (std::atomic_ref<std::uint8_t>(Machine::instance().state().terminal.active).load()) {
    pump(0);
  }
}

}  // namespace

void deliverInput(const InputEvent& event) {
  if (event.kind == InputEvent::Kind::kKey) {
    if (const int drive = machineKeyDrive(event); drive != 0) {
      swapDiskette(drive, machineKeyTurn(event));
      return;
    }
    Machine::Lock lock(Machine::instance());
    KeyboardBuffer& keyboard = machine().input.keyboard;
    if (event.length == 2) {
      keyboardPutExtended(keyboard, event.codes[1]);
    } else {
      keyboardPut(keyboard, event.codes[0]);
    }
    return;
  }
  if (event.kind != InputEvent::Kind::kMouse) {
    return;
  }
  Machine::Lock lock(Machine::instance());
  MouseDriver& mouse = machine().input.mouse;
  if (!mouse.installed) {
    return;
  }
  mouse.x = event.x;
  mouse.y = event.y;
  // A click that is over before the program looks still counts.
  const std::uint16_t down = event.pressed ? event.buttons & ~mouse.buttons : 0;
  mouse.buttons = event.buttons;
  pressButtons(mouse, down);
}

std::unique_ptr<LiveInput> openTerminalInput() {
  if (headless()) {
    return nullptr;
  }
  return std::make_unique<TerminalInput>();
}

}  // namespace kv

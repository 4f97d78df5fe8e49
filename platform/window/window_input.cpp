// Every process of a machine shown in a window: it asks the holder of the
// window to show the screen, and waits for the input the holder puts in.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/machine.h"
#include "platform/core/machine_signal.h"
#include "platform/core/presentation.h"
#include "platform/input/input_process.h"
#include "platform/terminal/terminal_session.h"
#include "platform/window/window_holder.h"

namespace kv {

namespace {

bool holding = false;

WindowState& windowState() { return Machine::instance().state().window; }

template <typename T>
std::atomic_ref<T> shared(T& field) {
  return std::atomic_ref<T>(field);
}

// What happened in the window for the process that reads input next: a
// close ends it as a hang-up, a Ctrl-C as Ctrl-Break.
void takeHangUpAndBreak(WindowState& window) {
  if (shared(window.hungUp).load()) {
    ::raise(SIGHUP);
  }
  if (shared(window.breakPending).exchange(0) != 0) {
    breakProgram();
  }
}

class WindowInput : public LiveInput {
 public:
  WindowInput() : seen_(shared(windowState().inputArrivals).load()) {}

  // Asks only when the screen or the pointer changed since this process last
  // asked: a program polling at rest costs the holder nothing.
  void present() override {
    Look look;
    {
      Machine::Lock lock(Machine::instance());
      const MouseDriver& mouse = machine().input.mouse;
      look = {machine().video.generation, mouse.x, mouse.y, mouse.visibility};
    }
    if (look != asked_) {
      asked_ = look;
      bumpAndWake(windowState().presentRequests);
    }
  }

  bool pump(int timeoutMs) override {
    WindowState& window = windowState();
    takeHangUpAndBreak(window);
    std::uint32_t now = shared(window.inputArrivals).load();
    if (now == seen_ && timeoutMs != 0) {
      shared(window.inputWaiters).fetch_add(1);
      now = waitForChange(window.inputArrivals, seen_, timeoutMs);
      shared(window.inputWaiters).fetch_sub(1);
      takeHangUpAndBreak(window);
    }
    const bool came = now != seen_;
    seen_ = now;
    return came;
  }

  void checkForBreak() override { takeHangUpAndBreak(windowState()); }

 private:
  struct Look {
    std::uint32_t generation = 0;
    std::int16_t mouseX = -1;
    std::int16_t mouseY = -1;
    std::int16_t visibility = 0;
    bool operator==(const Look&) const = default;
  };

  std::uint32_t seen_;  // the holder's count of input deliveries, as last seen
  Look asked_;          // what the screen was at the last request
};

void closeHeldWindow() {
  if (holding) {
    holding = false;
    closeWindow();
  }
}

}  // namespace

void startWindowProcess() {
  Machine& machine = Machine::instance();
  WindowState& window = machine.state().window;
  holding = false;
  if (machine.created() && windowWanted()) {
    std::string why;
    if (openWindow(why)) {
      holding = true;
      window.holder = ::getpid();
      shared(window.chosen).store(1);
      onProcessEnd(closeHeldWindow);
    } else {
      std::fprintf(stderr, "%s: no window: %s\n", program_invocation_short_name, why.c_str());
    }
  }
  if (shared(window.chosen).load()) {
    attachLiveInput(std::make_unique<WindowInput>());
  }
}

void endWindowProcess() { closeHeldWindow(); }

}  // namespace kv

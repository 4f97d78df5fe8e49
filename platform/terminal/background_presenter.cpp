#include "platform/terminal/background_presenter.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "platform/core/machine.h"
#include "platform/core/machine_thread.h"
#include "platform/terminal/terminal_session.h"

namespace kv {

namespace {

// Often enough that output looks live, seldom enough that a burst of
// writes costs one present, not one each.
constexpr auto kTick = std::chrono::milliseconds(33);
// While the program waits for input, each wait presents: the thread need only
// look now and then, so an idle program costs next to nothing. Input that
// ends the waiting wakes it early.
constexpr auto kRestingTick = std::chrono::milliseconds(1000);
// After input the thread looks whether the program went back to waiting.
// Two ticks: keys typed at a steady pace then cost it a wake-up every other
// key, where waking on each and looking a tick later cost two each.
constexpr auto kLookAfterInput = 2 * kTick;

std::atomic<bool> waitingForInput{false};
std::atomic<unsigned> inputWaits{0};

}  // namespace

BackgroundPresenter::BackgroundPresenter() : creator_(::getpid()) {
  thread_ = startMachineThread([this] { run(); });
}

BackgroundPresenter::~BackgroundPresenter() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void BackgroundPresenter::wake() {
  bool resting;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    woken_ = true;
    resting = resting_;
  }
  // Not resting, the thread looks soon anyway and finds the flag.
  if (resting) {
    wake_.notify_one();
  }
}

InputWait::InputWait() {
  inputWaits.fetch_add(1, std::memory_order_relaxed);
  waitingForInput.store(true, std::memory_order_relaxed);
}

InputWait::~InputWait() { waitingForInput.store(false, std::memory_order_relaxed); }

void BackgroundPresenter::run() {
  markBackgroundWriter();
  std::unique_lock<std::mutex> guard(mutex_);
  unsigned waitsSeen = inputWaits.load(std::memory_order_relaxed);
  auto tick = kTick;
  for (;;) {
    wake_.wait_for(guard, tick, [this] { return stopping_ || woken_; });
    if (stopping_) {
      break;
    }
    if (woken_) {
      // Whether the program went on waiting shows a little later.
      woken_ = false;
      resting_ = false;
      waitsSeen = inputWaits.load(std::memory_order_relaxed);
      tick = kLookAfterInput;
      continue;
    }
    const unsigned waits = inputWaits.load(std::memory_order_relaxed);
    if (waitingForInput.load(std::memory_order_relaxed) || waits != waitsSeen) {
      waitsSeen = waits;
      tick = kRestingTick;
      resting_ = true;
      continue;
    }
    tick = kTick;
    guard.unlock();
    {
      // Never waits for good: the program may end while it holds the lock,
      // and its end waits for this thread. A busy machine skips a tick.
      Machine::TryLock lock(Machine::instance(), kTick);
      if (lock.locked()) {
        presentOwnedScreen();
      }
    }
    guard.lock();
  }
}

}  // namespace kv

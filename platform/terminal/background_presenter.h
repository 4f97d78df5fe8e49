// Keeps the terminal showing video memory while the programs work without
// waiting for input, as a DOS screen showed output the moment it was written.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kv {

// A thread of the process that set the terminal up: about 30 times a second
// it presents whatever changed, whichever process of the machine changed it.
class BackgroundPresenter {
 public:
  BackgroundPresenter();
  // Stops and joins the thread; after this it writes nothing more.
  ~BackgroundPresenter();
  BackgroundPresenter(const BackgroundPresenter&) = delete;
  BackgroundPresenter& operator=(const BackgroundPresenter&) = delete;

  // The process that started it (a forked copy must not join it).
  pid_t creator() const { return creator_; }

  // Input came: the program may go on without waiting for more, so the
  // thread looks again soon (two ticks from now) instead of resting.
  void wake();

 private:
  void run();

  const pid_t creator_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool woken_ = false;
  bool resting_ = false;  // waiting a resting tick, which only a wake cuts short
  std::thread thread_;
};

// Marks the program's input waits, which present by themselves: while the
// program keeps waiting for input the thread looks less often.
class InputWait {
 public:
  InputWait();
  ~InputWait();
  InputWait(const InputWait&) = delete;
  InputWait& operator=(const InputWait&) = delete;
};

// Wakes this process's background presenter, if it has one (see wake).
void wakeBackgroundPresenter();

// What the background presenter does each tick: presents what changed, as
// presentScreen does, but only while this process still has the terminal
// set up (never sets it up again). Call with the machine locked.
void presentOwnedScreen();

}  // namespace kv

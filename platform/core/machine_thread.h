// A thread of the machine's own, such as a presenter's. The signals meant for
// the program keep going to the program's thread, where its handlers and its
// input waits expect them.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace kv {

template <typename Work>
std::thread startMachineThread(Work work) {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH}) {
    sigaddset(&blocked, signal);
  }
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  std::thread thread(std::move(work));
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

}  // namespace kv

/*
 * Builds a wait between processes on a Linux futex: a bump changes the shared counter and then
 * wakes its waiters, which sleep only while it still holds the value they saw.
 */
#include "platform/core/machine_signal.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>

namespace kv {

namespace {

// Not the private futex: the counters are shared between processes.
long futex(std::uint32_t& word, int operation, std::uint32_t value,
           const struct timespec* timeout) {
  return ::syscall(SYS_futex, &word, operation, value, timeout, nullptr, 0);
}

}  // namespace

void bumpAndWake(std::uint32_t& counter) {
  std::atomic_ref<std::uint32_t>(counter).fetch_add(1);
  futex(counter, FUTEX_WAKE, INT_MAX, nullptr);
}

std::uint32_t waitForChange(std::uint32_t& counter, std::uint32_t seen, int timeoutMs) {
  std::atomic_ref<std::uint32_t> value(counter);
  if (value.load() == seen && timeoutMs != 0) {
    struct timespec timeout {
      // 1500 ms becomes 1 s and 500000000 ns.
      timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000
    };
    // The kernel compares the counter with seen again before sleeping, so a bump after the load
    // above is not missed.
    futex(counter, FUTEX_WAIT, seen, timeoutMs < 0 ? nullptr : &timeout);
  }
  return value.load();
}

}  // namespace kv

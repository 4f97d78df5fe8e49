// Counters in the machine's mapping that one process bumps and others wait
// on, so a process waiting for another costs nothing until it is woken.
#pragma once

#include <cstdint>

namespace kv {

// Adds one and wakes every process waiting on the counter.
void bumpAndWake(std::uint32_t& counter);

// Waits until the counter is no longer seen, at most timeoutMs (-1: no
// limit); returns its value then. A signal may end the wait early.
std::uint32_t waitForChange(std::uint32_t& counter, std::uint32_t seen, int timeoutMs);

}  // namespace kv

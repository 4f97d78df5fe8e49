// The machine's window, as every process of the machine sees it: the one
// process that holds the window shows the screen for all of them and hands
// them what is typed and clicked there.
#pragma once

#include <cstdint>

namespace kv {

struct WindowState {
  std::uint8_t chosen;        // the machine shows its screen in a window
  std::uint8_t hungUp;        // the window was closed: every process ends as on SIGHUP
  std::uint8_t breakPending;  // Ctrl-C was typed, for the process that reads input next
  std::int32_t holder;        // the process that holds the window
  // Counters that processes wait on and bump (see machine_signal.h).
  std::uint32_t presentRequests;  // the screen may have changed: the holder looks
  std::uint32_t inputArrivals;    // the holder put input into the machine
  std::uint32_t inputWaiters;     // processes waiting for input now
};

}  // namespace kv

// How long a key or mouse poll that finds nothing waits on the terminal.
#pragma once

#include <chrono>
#include <cstdint>

namespace kv {

// A program polling in a loop must not spin the CPU, so a poll that finds
// nothing waits on the terminal a little. One that comes straight back to
// poll again, its screen unchanged, is doing nothing but wait: each such
// poll waits longer, up to a limit. That costs no latency, as a wait ends
// the moment input comes; work or drawing between polls brings the short
// wait back.
class PollPacer {
 public:
  static constexpr int kShortestWaitMs = 15;
  static constexpr int kLongestWaitMs = 1000;

  // The wait for a poll starting now, with the screen at this generation.
  int waitMs(std::uint32_t screenGeneration);
  // The poll's wait is over; inputCame when the terminal sent something.
  void waited(bool inputCame, std::uint32_t screenGeneration);
  // Input came outside a wait: the program is about to act on it.
  void inputCame() { streak_ = 0; }

 private:
  using Clock = std::chrono::steady_clock;
  // Back this soon after the last wait, and the program did nothing between.
  static constexpr auto kStraightBack = std::chrono::milliseconds(2);

  Clock::time_point lastWaitEnded_{};
  std::uint32_t generation_ = 0;
  int streak_ = 0;
};

}  // namespace kv

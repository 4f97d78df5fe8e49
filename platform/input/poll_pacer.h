// How long a key or mouse poll that finds nothing waits on the terminal.
#pragma once

#include <chrono>
#include <cstdint>

namespace kv {

// A program polling in a loop must not spin the CPU, so a poll that finds
// nothing waits on the terminal a little. A program that goes from a key
// poll straight to a mouse poll and back, its screen unchanged, is doing
// nothing but wait for either: each such poll waits longer, up to a limit.
// That costs no latency, as a wait ends the moment input comes. Work or
// drawing between polls brings the short wait back, and so does a run of key
// polls alone: that is how a program looks for a key between pieces of work.
class PollPacer {
 public:
  enum class Poll { kKey, kMouse };

  static constexpr int kShortestWaitMs = 15;
  static constexpr int kLongestWaitMs = 1000;

  // The wait for a poll starting now, with the screen at this generation.
  int waitMs(Poll poll, std::uint32_t screenGeneration);
  // The poll's wait is over; inputCame when the terminal sent something.
  void waited(bool inputCame);
  // Input came outside a wait: the program is about to act on it.
  void inputCame() { streak_ = 0; }

 private:
  using Clock = std::chrono::steady_clock;
  // Back this soon after the last wait, and the program did nothing between.
  static constexpr auto kStraightBack = std::chrono::milliseconds(2);

  Clock::time_point lastWaitEnded_{};
  Poll lastPoll_ = Poll::kKey;
  std::uint32_t generation_ = 0;
  int streak_ = 0;
};

}  // namespace kv

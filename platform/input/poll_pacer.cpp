#include "platform/input/poll_pacer.h"

#include <algorithm>

namespace kv {

int PollPacer::waitMs(Poll poll, std::uint32_t screenGeneration) {
  const bool straightBack = Clock::now() - lastWaitEnded_ < kStraightBack &&
                            screenGeneration == generation_ && poll != lastPoll_;
  lastPoll_ = poll;
  // The program cannot draw while it waits: the screen stays at this generation.
  generation_ = screenGeneration;
  streak_ = straightBack ? std::min(streak_ + 1, 16) : 0;
  // 15, 30, 60 ... ms: about two seconds of doing nothing reach the limit.
  return std::min(kShortestWaitMs << std::min(streak_, 7), kLongestWaitMs);
}

void PollPacer::waited(bool inputCame) {
  lastWaitEnded_ = Clock::now();
  if (inputCame) {
    streak_ = 0;
  }
}

}  // namespace kv

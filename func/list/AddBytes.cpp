#include "func/list/list.h"

void AddBytes(std::uint32_t* total, std::uint64_t bytes) {
  // A 32-bit total stops at its largest value rather than wrap to a small one.
  const std::uint64_t sum = *total + bytes;
  *total = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
}

/*
 * Rounds a size up to whole clusters: 5000 bytes in clusters of 4096 take two, or 8192, and an
 * empty file still takes one.
 */
#include "func/list/list.h"
#include "func/state.h"

std::uint32_t ActSize(std::uint64_t bytes) {
  if (cluster_size == 0)
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
  std::uint64_t clusters = (bytes + cluster_size - 1) / cluster_size;
  if (clusters == 0) clusters = 1;
  // Multiplied in 64 bits, so that a result too large for 32 is held at the highest value instead
  // of wrapping to a small one.
  const std::uint64_t room = clusters * cluster_size;
  return room > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(room);
}

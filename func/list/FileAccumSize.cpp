/*
 * Rounds file_size up to whole clusters, keeps the result in act_bytes and adds it to a total:
 * 5000 bytes in 2048-byte clusters count as 6144.
 */
#include "func/list/list.h"
#include "func/state.h"

std::uint32_t FileAccumSize(std::uint32_t* total) {
  std::uint64_t room = file_size;
  if (file_size != 0 && cluster_size != 0) {
    room = (static_cast<std::uint64_t>(file_size) + cluster_size - 1) / cluster_size * cluster_size;
  }
  act_bytes = room > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(room);
  AddBytes(total, act_bytes);
  return act_bytes;
}

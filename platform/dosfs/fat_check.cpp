#include <vector>

#include "platform/dosfs/fat_format.h"
#include "platform/dosfs/fat_volume.h"

namespace kv {

using namespace fat;

bool FatVolume::findDamage() {
  std::vector<bool> claimed(layout_.clusterCount() + 2u, false);
  // Claims the chain's clusters; false when one is out of range, free, bad or
  // claimed already (a loop, or a cluster of two chains).
  auto claim = [&](std::uint16_t first, std::uint32_t& length) {
    length = 0;
    if (first == 0) {
      return true;  // an empty file
    }
    for (std::uint16_t cluster = first; cluster < kFirstEndMark; cluster = next(cluster)) {
      if (!inRange(cluster) || claimed[cluster]) {
        return false;
      }
      claimed[cluster] = true;
      ++length;
    }
    return true;
  };
  std::vector<std::uint16_t> pending{kRootDirectory};
  while (!pending.empty()) {
    std::uint16_t directory = pending.back();
    pending.pop_back();
    Directory read;
    if (readDirectory(directory, read) != DosError::none) {
      return true;
    }
    for (std::size_t i = 0; i < read.offsets.size(); ++i) {
      const std::uint8_t* raw = read.bytes.data() + i * kEntryBytes;
      if (raw[0] == 0) {
        break;
      }
      if (!isLiveShortEntry(raw)) {
        continue;
      }
      FatEntry entry = decodeEntry(raw, read.offsets[i]);
      bool dotEntry = directory != kRootDirectory && i < 2 && entry.isDirectory() &&
                      entry.name == (i == 0 ? "." : "..");
      if (dotEntry) {
        continue;
      }
      if ((entry.attributes & kFatVolume) != 0) {
        if (directory != kRootDirectory || entry.firstCluster != 0) {
          return true;
        }
        continue;
      }
      std::uint32_t length = 0;
      if (!isSoundShortName(raw) || !claim(entry.firstCluster, length)) {
        return true;
      }
      if (entry.isDirectory()) {
        if (entry.firstCluster == 0) {
          return true;
        }
        pending.push_back(entry.firstCluster);
      } else if (length != (std::uint64_t{entry.size} + layout_.clusterBytes() - 1) /
                               layout_.clusterBytes()) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace kv

#include <cstring>
#include <vector>

#include "platform/dosfs/fat_format.h"
#include "platform/dosfs/fat_volume.h"

namespace kv {

using namespace fat;

namespace {

constexpr char kDotName[] = ".          ";
constexpr char kDotDotName[] = "..         ";

}  // namespace

bool FatVolume::findDamage() {
  const std::uint64_t clusterBytes = layout_.clusterBytes();
  std::vector<bool> claimed(clusterCount_ + 2u, false);
  // Claims the chain's clusters; false when one is out of range, free, bad or
  // claimed already (a loop, or a cluster of two chains).
  auto claim = [&](std::uint16_t first, std::uint32_t& length) {
    length = 0;
    if (first == 0) {
      return true;  // an empty file
    }
    for (std::uint16_t cluster = first; cluster < kFirstEndMark;
         cluster = fatEntry(fat_.data(), layout_.fat16, cluster)) {
      if (!inRange(cluster) || claimed[cluster]) {
        return false;
      }
      claimed[cluster] = true;
      ++length;
    }
    return true;
  };
  std::vector<std::uint16_t> pending{kRootDirectory};
  Directory scratch;
  while (!pending.empty()) {
    std::uint16_t directory = pending.back();
    pending.pop_back();
    const Directory* read = nullptr;
    if (viewDirectory(directory, scratch, read) != DosError::none) {
      return true;
    }
    // Read from the bytes as they stand: a name is never needed as text.
    for (std::size_t i = 0; i < read->offsets.size(); ++i) {
      const std::uint8_t* raw = read->bytes.data() + i * kEntryBytes;
      if (raw[0] == 0) {
        break;
      }
      if (!isLiveShortEntry(raw)) {
        continue;
      }
      std::uint8_t attributes = raw[entryField::kAttributes];
      std::uint16_t firstCluster = get16(raw + entryField::kFirstCluster);
      bool isDirectory = (attributes & kFatDirectory) != 0;
      bool dotEntry =
          directory != kRootDirectory && i < 2 && isDirectory &&
          std::memcmp(raw, i == 0 ? kDotName : kDotDotName, entryField::kNameBytes) == 0;
      if (dotEntry) {
        continue;
      }
      if ((attributes & kFatVolume) != 0) {
        if (directory != kRootDirectory || firstCluster != 0) {
          return true;
        }
        continue;
      }
      std::uint32_t length = 0;
      if (!isSoundShortName(raw) || !claim(firstCluster, length)) {
        return true;
      }
      if (isDirectory) {
        if (firstCluster == 0) {
          return true;
        }
        pending.push_back(firstCluster);
      } else if (length != (std::uint64_t{get32(raw + entryField::kSize)} + clusterBytes - 1) /
                               clusterBytes) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace kv

// The diskette kinds a diskette drive can be, each with the layout a DOS
// format of that kind gave: the one table the drive map, the diskette
// directories and the images take their figures from.
#pragma once

#include <cstdint>

#include "platform/dosfs/dos_state.h"

namespace kv {

constexpr std::uint16_t kBytesPerSector = 512;

struct DisketteKindFigures {
  DisketteKind kind;
  const char* name;  // as KV_DRIVES spells the kind
  std::uint16_t totalSectors;
  std::uint16_t sectorsPerCluster;
  std::uint16_t rootEntries;
  std::uint16_t sectorsPerFat;
  std::uint16_t sectorsPerTrack;
  std::uint8_t media;
  std::uint16_t totalClusters;  // what the sectors leave for files

  // One boot sector and two FATs before the root, then the clusters.
  constexpr std::uint32_t clustersOfLayout() const {
    std::uint32_t before = 1u + 2u * sectorsPerFat + rootEntries * 32u / kBytesPerSector;
    return (totalSectors - before) / sectorsPerCluster;
  }
};

// Smallest first.
inline constexpr DisketteKindFigures kDisketteKinds[] = {
    {DisketteKind::k360, "360K", 720, 2, 112, 2, 9, 0xFD, 354},
    {DisketteKind::k720, "720K", 1440, 2, 112, 3, 9, 0xF9, 713},
    {DisketteKind::k1200, "1.2M", 2400, 1, 224, 7, 15, 0xF9, 2371},
    {DisketteKind::k1440, "1.44M", 2880, 1, 224, 9, 18, 0xF0, 2847},
};

constexpr bool clusterCountsAgree() {
  for (const DisketteKindFigures& figures : kDisketteKinds) {
    if (figures.clustersOfLayout() != figures.totalClusters) {
      return false;
    }
  }
  return true;
}
static_assert(clusterCountsAgree());

// The figures of a kind, found by the kind.
constexpr const DisketteKindFigures& disketteKindFigures(DisketteKind kind) {
  for (const DisketteKindFigures& figures : kDisketteKinds) {
    if (figures.kind == kind) {
      return figures;
    }
  }
  return kDisketteKinds[3];  // every kind is in the table
}

}  // namespace kv

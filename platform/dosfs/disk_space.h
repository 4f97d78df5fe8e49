// The room on a drive as DOS reported it. A hard disk shows the host file
// system in DOS's 16-bit figures; a diskette shows the figures of a formatted
// diskette of its kind, with the room its contents take.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/host_path_resolver.h"

namespace kv {

struct DiskFigures {
  std::uint16_t totalClusters = 0;
  std::uint16_t availableClusters = 0;
  std::uint16_t sectorsPerCluster = 0;
  std::uint16_t bytesPerSector = 0;
};

// Fills the figures of a drive; a diskette is measured afresh.
DosError readDiskFigures(int drive, DiskFigures& figures);

// The hard-disk clamp: the host's block size as the cluster, doubled up to 64
// sectors while there would be more than 65535 clusters; then at most 65535.
DiskFigures hardDiskFigures(std::uint64_t blockSize, std::uint64_t blocks,
                            std::uint64_t availableBlocks);

// Bookkeeping of the inserted diskette's room. Each process counts the
// diskette once, then keeps the count up to date with the machine's own changes
// and, entry by entry, with the changes the host tells of. Callers hold the
// machine lock.
class DisketteSpace {
 public:
  static bool isDiskette(int drive);
  static std::uint32_t clusterBytes(int drive);
  // Free clusters by the count as it stands.
  static std::uint32_t freeClusters(int drive);
  static std::uint32_t clustersFor(std::uint64_t bytes, std::uint32_t clusterBytes);
  // A directory holding this many entries (besides . and ..) takes this many clusters.
  static std::uint32_t directoryClusters(std::size_t entries, std::uint32_t clusterBytes);

  // Brings the count up to date with what the host has changed.
  static void takeHostChanges(int drive);
  // Room for one more entry in the directory (and, for a new sub-directory, its
  // own first cluster); fails as a full diskette did.
  static DosError roomForEntry(const HostDirectory& directory, bool newDirectory);
  // The machine has made or removed the entry of that host name.
  static void entryChanged(const HostDirectory& directory, const std::string& hostName);
  // The largest size a file of oldSize may grow to, up to wanted.
  static std::uint64_t sizeThatFits(int drive, std::uint64_t oldSize, std::uint64_t wanted);
  // The machine has resized a file of the directory.
  static void fileResized(int drive, const std::string& directoryPath, const std::string& hostName,
                          std::uint64_t newSize);
  // Something failed half-way: the diskette is counted afresh.
  static void invalidate(int drive);
  // Forgets the counts of this process.
  static void forgetAll();
};

}  // namespace kv

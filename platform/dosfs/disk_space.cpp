#include "platform/dosfs/disk_space.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <string>

#include "platform/core/machine.h"
#include "platform/dosfs/drive_map.h"

namespace kv {

namespace {

constexpr std::uint32_t kEntryBytes = 32;
constexpr int kDeepestLevel = 32;  // a 64-character path has no more levels
constexpr std::uint64_t kMaxClusters = 65535;
constexpr std::uint64_t kMaxSectorsPerCluster = 64;

struct Tally {
  std::uint64_t clusters = 0;
  std::uint32_t entries = 0;
};

// The clusters a directory's contents take (its own entries excluded), over
// the entries DOS sees there, so a link that leads back up is not walked round.
Tally tallyDirectory(const HostDirectory& directory, std::uint32_t clusterBytes, int level) {
  Tally tally;
  tally.entries = static_cast<std::uint32_t>(HostPathResolver::entryCount(directory.hostPath));
  for (const DosEntry& entry : HostPathResolver::list(directory, WildcardMatcher("*.*"))) {
    if (!entry.directory) {
      tally.clusters += DisketteSpace::clustersFor(entry.size, clusterBytes);
    } else if (level < kDeepestLevel) {
      Tally inner =
          tallyDirectory(HostPathResolver::enter(directory, entry), clusterBytes, level + 1);
      tally.clusters +=
          DisketteSpace::directoryClusters(inner.entries, clusterBytes) + inner.clusters;
    }
  }
  return tally;
}

// The count of the inserted diskette's room, if one is kept. A change the
// machine has just made is booked only against such a count: one made afresh
// after the change holds it already.
DisketteUsage* keptUsage(int drive) {
  DisketteUsage& usage = machine().dos.usage[drive - 1];
  return usage.valid && usage.insertion == disketteInsertion(drive) ? &usage : nullptr;
}

DisketteUsage& currentUsage(int drive) {
  if (DisketteUsage* kept = keptUsage(drive)) {
    return *kept;
  }
  DisketteUsage& usage = machine().dos.usage[drive - 1];
  HostDirectory root;
  bool ready = HostPathResolver::openDirectory(drive, {}, 0, root) == DosError::none;
  Tally tally = ready ? tallyDirectory(root, DisketteSpace::clusterBytes(drive), 1) : Tally{};
  usage.valid = ready ? 1 : 0;
  usage.insertion = disketteInsertion(drive);
  usage.usedClusters = static_cast<std::uint32_t>(tally.clusters);
  usage.rootEntries = tally.entries;
  return usage;
}

const DisketteGeometry& geometryOf(int drive) {
  return disketteGeometry(driveSlot(drive)->disketteKind);
}

}  // namespace

DiskFigures hardDiskFigures(std::uint64_t blockSize, std::uint64_t blocks,
                            std::uint64_t availableBlocks) {
  std::uint64_t sectors =
      std::clamp<std::uint64_t>(blockSize / kBytesPerSector, 1, kMaxSectorsPerCluster);
  auto clusters = [&](std::uint64_t count) {
    return count * blockSize / (sectors * kBytesPerSector);
  };
  while (clusters(blocks) > kMaxClusters && sectors < kMaxSectorsPerCluster) {
    sectors *= 2;
  }
  DiskFigures figures;
  figures.bytesPerSector = kBytesPerSector;
  figures.sectorsPerCluster = static_cast<std::uint16_t>(sectors);
  figures.totalClusters = static_cast<std::uint16_t>(std::min(clusters(blocks), kMaxClusters));
  figures.availableClusters =
      static_cast<std::uint16_t>(std::min({clusters(availableBlocks), kMaxClusters,
                                           static_cast<std::uint64_t>(figures.totalClusters)}));
  return figures;
}

DosError readDiskFigures(int drive, DiskFigures& figures) {
  const DriveSlot* slot = driveSlot(drive);
  if (slot == nullptr) {
    return DosError::invalidDrive;
  }
  if (slot->kind == DriveKind::hardDisk) {
    struct ::statvfs info {};
    if (::statvfs(slot->hostPath, &info) != 0) {
      return DosError::notReady;
    }
    figures = hardDiskFigures(info.f_frsize, info.f_blocks, info.f_bavail);
    return DosError::none;
  }
  Machine::Lock lock(Machine::instance());
  DisketteSpace::invalidate(drive);
  if (driveRootDirectory(drive).empty()) {
    return DosError::notReady;
  }
  const DisketteGeometry& geometry = geometryOf(drive);
  figures.bytesPerSector = kBytesPerSector;
  figures.sectorsPerCluster = geometry.sectorsPerCluster;
  figures.totalClusters = geometry.totalClusters;
  figures.availableClusters = static_cast<std::uint16_t>(DisketteSpace::freeClusters(drive));
  return DosError::none;
}

bool DisketteSpace::isDiskette(int drive) {
  const DriveSlot* slot = driveSlot(drive);
  return slot != nullptr && slot->kind == DriveKind::diskette;
}

std::uint32_t DisketteSpace::clusterBytes(int drive) {
  return static_cast<std::uint32_t>(geometryOf(drive).sectorsPerCluster) * kBytesPerSector;
}

std::uint32_t DisketteSpace::freeClusters(int drive) {
  std::uint32_t used = currentUsage(drive).usedClusters;
  std::uint32_t total = geometryOf(drive).totalClusters;
  return used >= total ? 0 : total - used;
}

std::uint32_t DisketteSpace::clustersFor(std::uint64_t bytes, std::uint32_t clusterBytes) {
  return static_cast<std::uint32_t>((bytes + clusterBytes - 1) / clusterBytes);
}

std::uint32_t DisketteSpace::directoryClusters(std::size_t entries, std::uint32_t clusterBytes) {
  return std::max<std::uint32_t>(1, clustersFor((entries + 2) * kEntryBytes, clusterBytes));
}

DosError DisketteSpace::reserveEntry(const HostDirectory& directory, bool newDirectory) {
  int drive = directory.drive;
  if (!isDiskette(drive)) {
    return DosError::none;
  }
  DisketteUsage& usage = currentUsage(drive);
  std::uint32_t needed = newDirectory ? 1 : 0;
  if (directory.isRoot()) {
    if (usage.rootEntries >= geometryOf(drive).rootEntries) {
      return DosError::accessDenied;  // DOS's answer for a full root directory
    }
  } else {
    std::size_t entries = HostPathResolver::entryCount(directory.hostPath);
    needed += directoryClusters(entries + 1, clusterBytes(drive)) -
              directoryClusters(entries, clusterBytes(drive));
  }
  if (needed > freeClusters(drive)) {
    return DosError::accessDenied;
  }
  usage.usedClusters += needed;
  if (directory.isRoot()) {
    ++usage.rootEntries;
  }
  return DosError::none;
}

void DisketteSpace::releaseEntry(const HostDirectory& directory, std::uint64_t bytes,
                                 bool wasDirectory) {
  int drive = directory.drive;
  DisketteUsage* usage = isDiskette(drive) ? keptUsage(drive) : nullptr;
  if (usage == nullptr) {
    return;
  }
  std::uint32_t freed = wasDirectory ? 1 : clustersFor(bytes, clusterBytes(drive));
  if (directory.isRoot()) {
    usage->rootEntries -= std::min<std::uint32_t>(usage->rootEntries, 1);
  } else {
    // The entry is already gone from the host directory.
    std::size_t entries = HostPathResolver::entryCount(directory.hostPath);
    freed += directoryClusters(entries + 1, clusterBytes(drive)) -
             directoryClusters(entries, clusterBytes(drive));
  }
  usage->usedClusters -= std::min(usage->usedClusters, freed);
}

std::uint64_t DisketteSpace::sizeThatFits(int drive, std::uint64_t oldSize, std::uint64_t wanted) {
  if (!isDiskette(drive) || wanted <= oldSize) {
    return wanted;
  }
  std::uint64_t bytes = clusterBytes(drive);
  std::uint64_t limit = (clustersFor(oldSize, static_cast<std::uint32_t>(bytes)) +
                         static_cast<std::uint64_t>(freeClusters(drive))) *
                        bytes;
  return std::max(oldSize, std::min(wanted, limit));
}

void DisketteSpace::resized(int drive, std::uint64_t oldSize, std::uint64_t newSize) {
  DisketteUsage* usage = isDiskette(drive) ? keptUsage(drive) : nullptr;
  if (usage == nullptr) {
    return;
  }
  std::uint32_t bytes = clusterBytes(drive);
  std::int64_t change = static_cast<std::int64_t>(clustersFor(newSize, bytes)) -
                        static_cast<std::int64_t>(clustersFor(oldSize, bytes));
  std::int64_t used = static_cast<std::int64_t>(usage->usedClusters) + change;
  usage->usedClusters = static_cast<std::uint32_t>(std::max<std::int64_t>(0, used));
}

void DisketteSpace::invalidate(int drive) { machine().dos.usage[drive - 1].valid = 0; }

}  // namespace kv

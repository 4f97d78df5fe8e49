/*
 * Keeps a running count, for each diskette drive, of the clusters its host directory tree would
 * fill on a diskette, and scales the host's block counts to DOS figures for hard disks. countOf
 * hands out the count and walks the whole tree when there is none, the diskette has changed or a
 * full recount is marked. Between walks the machine's own changes go straight in through
 * entryChanged and fileResized. The host's are only marked by noteChange, and wait for
 * takeHostChanges or a full recount. Questions about free room are answered from the count as it
 * stands.
 */
#include "platform/dosfs/disk_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/machine.h"
#include "platform/dosfs/directory_watch.h"
#include "platform/dosfs/drive.h"
#include "platform/dosfs/drive_map.h"

namespace kv {

namespace {

constexpr std::uint32_t kEntryBytes = 32;
constexpr int kDeepestLevel = 32;  // a 64-character path has no more levels
constexpr std::uint64_t kMaxClusters = 65535;
constexpr std::uint64_t kMaxSectorsPerCluster = 64;

// fileClusters is the sum of the values in files, and each name in fileLinks is in files too. Code
// that changes one has to change the others in the same step.
struct CountedDirectory {
  HostDirectory place;
  int level = 1;  // the root is 1
  int watch = -1;
  std::string parent;    // host path of the directory holding it, "" for the root
  std::string hostName;  // its name there
  std::uint32_t entries = 0;
  std::unordered_map<std::string, std::uint32_t> files;  // clusters, by host name
  std::unordered_set<std::string> subdirectories;        // by host name
  // File links, looked at afresh every time: a change to their target is told
  // to the target's directory, not to this one.
  std::unordered_set<std::string> fileLinks;
  std::uint64_t fileClusters = 0;
};

// While made is false the other fields mean nothing. byWatch has one pair for each counted
// directory; it is a multimap because a directory reached by two paths has one watch, and both
// paths must hear its news.
struct DisketteCount {
  bool made = false;
  bool recountAll = false;
  std::uint32_t insertion = 0;
  std::string root;
  std::unordered_map<std::string, CountedDirectory> directories;  // by host path
  std::unordered_multimap<int, std::string> byWatch;
  // A set, so several events for one entry before the next look cost a single recount.
  std::set<std::pair<std::string, std::string>> changed;  // directory path, host name
};

// Drives are numbered from 1 and the array from 0, hence the drive - 1 wherever one is looked up.
std::array<DisketteCount, kDriveCount>& counts() {
  static std::array<DisketteCount, kDriveCount> kept;
  return kept;
}

// Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool isLink(const std::string& path) {
  struct ::stat link {};
  return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
}

// Adds to fileClusters without taking off an older figure, so the name must not be in files yet;
// recountEntry removes it first.
void countFile(CountedDirectory& directory, const DosEntry& entry, std::uint32_t clusterBytes) {
  std::string name = baseName(entry.hostPath);
  std::uint32_t clusters = DisketteSpace::clustersFor(entry.size, clusterBytes);
  directory.files[name] = clusters;
  directory.fileClusters += clusters;
  if (isLink(entry.hostPath)) {
    directory.fileLinks.insert(name);
  }
}

// Counts a directory and what is below it, over the entries DOS sees there, so
// a link that leads back up is not walked round.
void countDirectory(DisketteCount& count, const HostDirectory& place, int level,
                    const std::string& parent, std::uint32_t clusterBytes) {
  CountedDirectory directory;
  directory.place = place;
  directory.level = level;
  directory.parent = parent;
  directory.hostName = parent.empty() ? "" : baseName(place.hostPath);
  // Watched before it is read, so a change made while it is read is not missed.
  directory.watch = DirectoryWatch::instance().add(place.hostPath);
  directory.entries = static_cast<std::uint32_t>(HostPathResolver::entryCount(place.hostPath));
  std::vector<DosEntry> entries = HostPathResolver::list(place, WildcardMatcher("*.*"));
  count.byWatch.emplace(directory.watch, place.hostPath);
  // The reference outlives the recursion below: an unordered_map may rehash as inner directories
  // are added, but its elements stay where they are.
  CountedDirectory& counted = count.directories[place.hostPath] = std::move(directory);
  for (const DosEntry& entry : entries) {
    if (!entry.directory) {
      countFile(counted, entry, clusterBytes);
    } else if (level < kDeepestLevel) {
      counted.subdirectories.insert(baseName(entry.hostPath));
      countDirectory(count, HostPathResolver::enter(place, entry), level + 1, place.hostPath,
                     clusterBytes);
    }
  }
}

// Works from the recorded subdirectories, not from the host, since the directory may already be
// gone there. Each inner key is rebuilt as path, slash and name, so it must match the host path
// the directory was counted under.
void dropDirectory(DisketteCount& count, const std::string& path) {
  auto found = count.directories.find(path);
  if (found == count.directories.end()) {
    return;
  }
  for (const std::string& inner : found->second.subdirectories) {
    dropDirectory(count, path + "/" + inner);
  }
  int watch = found->second.watch;
  auto [first, last] = count.byWatch.equal_range(watch);
  // Only the pair with this path goes, as another path may share the watch. The loop ends at once
  // because the erased iterator cannot be advanced.
  for (auto it = first; it != last; ++it) {
    if (it->second == path) {
      count.byWatch.erase(it);
      break;
    }
  }
  DirectoryWatch::instance().release(watch);
  count.directories.erase(found);
}

// The watches are released first: the reset wipes the only record of their numbers, and
// DirectoryWatch would go on counting this user.
void forget(DisketteCount& count) {
  for (const auto& [path, directory] : count.directories) {
    DirectoryWatch::instance().release(directory.watch);
  }
  count = DisketteCount{};
}

// Counts one entry of a directory afresh, as the directory now holds it.
void recountEntry(DisketteCount& count, const std::string& path, const std::string& name,
                  std::uint32_t clusterBytes) {
  auto found = count.directories.find(path);
  if (found == count.directories.end()) {
    return;
  }
  CountedDirectory& directory = found->second;
  // What was known under the name is taken out as file and as directory before the host is asked,
  // so an entry that turned from one into the other is not counted twice. Doing this again for an
  // unchanged entry gives the same result, so late news of a change already counted does no harm.
  if (auto file = directory.files.find(name); file != directory.files.end()) {
    directory.fileClusters -= file->second;
    directory.files.erase(file);
    directory.fileLinks.erase(name);
  }
  if (directory.subdirectories.erase(name) != 0) {
    dropDirectory(count, path + "/" + name);
  }
  // A name no longer found simply stays out, which is how a deletion is counted.
  if (std::optional<DosEntry> entry = HostPathResolver::findHostName(directory.place, name)) {
    if (!entry->directory) {
      countFile(directory, *entry, clusterBytes);
    } else if (directory.level < kDeepestLevel) {
      directory.subdirectories.insert(name);
      countDirectory(count, HostPathResolver::enter(directory.place, *entry), directory.level + 1,
                     path, clusterBytes);
    }
  }
  // Read again even when the entry is gone, since the number of entries decides how many clusters
  // the directory itself takes.
  directory.entries = static_cast<std::uint32_t>(HostPathResolver::entryCount(path));
}

// The host has told of a change: marks what to count afresh.
void noteChange(int watch, const std::string& name, bool) {
  // Only marks and never recounts here, because news can arrive from inside DirectoryWatch::add
  // while countDirectory is still building a count.
  for (DisketteCount& count : counts()) {
    if (!count.made) {
      continue;
    }
    if (watch < 0) {
      count.recountAll = true;
      continue;
    }
    auto [first, last] = count.byWatch.equal_range(watch);
    for (auto it = first; it != last; ++it) {
      // Relies on byWatch and directories being changed together: at() throws for a path that is
      // no longer counted.
      const CountedDirectory& directory = count.directories.at(it->second);
      if (!name.empty()) {
        count.changed.emplace(it->second, name);
      } else if (directory.parent.empty()) {
        count.recountAll = true;  // the diskette itself has moved or gone
      } else {
        // A directory that moved or went is an entry of its parent, so the parent recounts it by
        // name and drops the old subtree.
        count.changed.emplace(directory.parent, directory.hostName);
      }
    }
  }
}

// The count of the inserted diskette, made when missing; with hostChanges, what
// the host has changed since is counted in.
DisketteCount& countOf(int drive, bool hostChanges) {
  DisketteCount& count = counts()[drive - 1];
  std::uint32_t insertion = disketteInsertion(drive);
  std::uint32_t clusterBytes = DisketteSpace::clusterBytes(drive);
  if (hostChanges && count.made) {
    DirectoryWatch::instance().collect();
    for (const auto& [path, directory] : count.directories) {
      if (directory.watch < 0) {
        count.recountAll = true;  // the host cannot tell of its changes
      }
      for (const std::string& link : directory.fileLinks) {
        count.changed.emplace(path, link);
      }
    }
    // The drive may now lead to another host directory, and then none of the counted paths apply.
    if (driveRootDirectory(drive) != count.root) {
      count.recountAll = true;
    }
    // Stops as soon as a full recount is marked, which recountEntry can itself bring about when a
    // new watch reports lost news. Entries still waiting are then cleared by forget.
    while (!count.recountAll && !count.changed.empty()) {
      // A copy, not a reference, because the element is erased before its strings are used.
      auto [path, name] = *count.changed.begin();
      count.changed.erase(count.changed.begin());
      recountEntry(count, path, name, clusterBytes);
    }
  }
  // Checked whether or not hostChanges is set, so a full recount is never put off. If the root
  // cannot be opened the count stays unmade, and the next call tries again.
  if (!count.made || count.recountAll || count.insertion != insertion) {
    forget(count);
    DirectoryWatch::instance().listen(noteChange);
    HostDirectory root;
    if (HostPathResolver::openDirectory(drive, {}, 0, root) == DosError::none) {
      // Made before it is counted, so a change the host tells of meanwhile counts.
      count.made = true;
      count.insertion = insertion;
      count.root = root.hostPath;
      countDirectory(count, root, 1, "", clusterBytes);
    }
  }
  return count;
}

std::uint32_t usedClusters(const DisketteCount& count, std::uint32_t clusterBytes) {
  std::uint64_t used = 0;
  for (const auto& [path, directory] : count.directories) {
    used += directory.fileClusters;
    // The root is left out: its entries have a fixed area, limited by rootEntries, and take no
    // clusters.
    if (directory.level > 1) {
      used += DisketteSpace::directoryClusters(directory.entries, clusterBytes);
    }
  }
  // Capped before narrowing, as a host tree can be far larger than a diskette and a wrapped sum
  // would look like free room.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(used, 0xFFFFFFFFu));
}

// The drive must have a slot, as the pointer is used unchecked; callers make sure with isDiskette.
const DisketteGeometry& geometryOf(int drive) {
  return disketteGeometry(driveSlot(drive)->disketteKind);
}

}  // namespace

// Starts with clusters of one host block and doubles them until the count fits 16 bits or a
// cluster has 64 sectors. With 512-byte sectors, 200000 blocks of 4096 bytes go from 8 sectors
// (200000 clusters) through 16 (100000) to 32 (50000). A disk still too big at 64 sectors is
// reported as 65535 clusters.
DiskFigures hardDiskFigures(std::uint64_t blockSize, std::uint64_t blocks,
                            std::uint64_t availableBlocks) {
  std::uint64_t sectors =
      std::clamp<std::uint64_t>(blockSize / kBytesPerSector, 1, kMaxSectorsPerCluster);
  // Captures sectors by reference, so each call uses the cluster size reached so far.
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
  Machine::Lock lock(Machine::instance());
  Drive* found = driveOf(drive);
  return found == nullptr ? DosError::invalidDrive : found->figures(figures);
}

bool DisketteSpace::isDiskette(int drive) {
  const DriveSlot* slot = driveSlot(drive);
  return slot != nullptr && slot->kind == DriveKind::diskette;
}

std::uint32_t DisketteSpace::clusterBytes(int drive) {
  return static_cast<std::uint32_t>(geometryOf(drive).sectorsPerCluster) * kBytesPerSector;
}

// A count that could not be made reports the whole diskette free. A tree bigger than the diskette
// gives 0, where plain subtraction would wrap to a huge number.
std::uint32_t DisketteSpace::freeClusters(int drive) {
  const DisketteCount& count = countOf(drive, false);
  std::uint32_t used = count.made ? usedClusters(count, clusterBytes(drive)) : 0;
  std::uint32_t total = geometryOf(drive).totalClusters;
  return used >= total ? 0 : total - used;
}

// Rounds up: with 1024-byte clusters, 0 bytes take none, 1 byte takes 1 and 1025 take 2.
std::uint32_t DisketteSpace::clustersFor(std::uint64_t bytes, std::uint32_t clusterBytes) {
  return static_cast<std::uint32_t>((bytes + clusterBytes - 1) / clusterBytes);
}

// The 2 added are the . and .. entries. With 1024-byte clusters 30 entries fill one cluster
// exactly (32 * 32 bytes) and the 31st needs a second; even an empty directory has one.
std::uint32_t DisketteSpace::directoryClusters(std::size_t entries, std::uint32_t clusterBytes) {
  return std::max<std::uint32_t>(1, clustersFor((entries + 2) * kEntryBytes, clusterBytes));
}

void DisketteSpace::takeHostChanges(int drive) {
  if (isDiskette(drive)) {
    countOf(drive, true);
  }
}

DosError DisketteSpace::roomForEntry(const HostDirectory& directory, bool newDirectory) {
  int drive = directory.drive;
  if (!isDiskette(drive)) {
    return DosError::none;
  }
  DisketteCount& count = countOf(drive, false);
  auto counted = count.directories.find(directory.hostPath);
  std::size_t entries = counted != count.directories.end()
                            ? counted->second.entries
                            : HostPathResolver::entryCount(directory.hostPath);
  // A new directory needs a first cluster of its own, besides what its entry may cost the
  // directory holding it.
  std::uint32_t needed = newDirectory ? 1 : 0;
  if (directory.isRoot()) {
    if (entries >= geometryOf(drive).rootEntries) {
      return DosError::accessDenied;  // DOS's answer for a full root directory
    }
  } else {
    // Nonzero only when the entry spills into a new cluster: with 1024-byte clusters, going from
    // 30 entries to 31 adds 2 - 1 = 1.
    needed += directoryClusters(entries + 1, clusterBytes(drive)) -
              directoryClusters(entries, clusterBytes(drive));
  }
  return needed > freeClusters(drive) ? DosError::accessDenied : DosError::none;
}

// Called once the host holds the change, since recountEntry looks the name up there. A directory
// not in the count cannot be corrected alone, so the next use recounts everything.
void DisketteSpace::entryChanged(const HostDirectory& directory, const std::string& hostName) {
  int drive = directory.drive;
  if (!isDiskette(drive)) {
    return;
  }
  DisketteCount& count = countOf(drive, false);
  if (count.directories.count(directory.hostPath) == 0) {
    count.recountAll = true;
    return;
  }
  recountEntry(count, directory.hostPath, hostName, clusterBytes(drive));
}

std::uint64_t DisketteSpace::sizeThatFits(int drive, std::uint64_t oldSize, std::uint64_t wanted) {
  if (!isDiskette(drive) || wanted <= oldSize) {
    return wanted;
  }
  std::uint64_t bytes = clusterBytes(drive);
  // The file may also fill the slack of its last cluster. With 1024-byte clusters, 1500 bytes hold
  // 2; with 3 free the limit is 5 * 1024 = 5120, so a wish for 6000 gives 5120.
  std::uint64_t limit = (clustersFor(oldSize, static_cast<std::uint32_t>(bytes)) +
                         static_cast<std::uint64_t>(freeClusters(drive))) *
                        bytes;
  return std::max(oldSize, std::min(wanted, limit));
}

// Swaps the file's old clusters for the new in the sum without asking the host, which keeps writes
// cheap. A file or directory not counted is left alone.
void DisketteSpace::fileResized(int drive, const std::string& directoryPath,
                                const std::string& hostName, std::uint64_t newSize) {
  if (!isDiskette(drive)) {
    return;
  }
  DisketteCount& count = countOf(drive, false);
  auto directory = count.directories.find(directoryPath);
  if (directory == count.directories.end()) {
    return;
  }
  auto file = directory->second.files.find(hostName);
  if (file == directory->second.files.end()) {
    return;
  }
  std::uint32_t clusters = clustersFor(newSize, clusterBytes(drive));
  directory->second.fileClusters = directory->second.fileClusters - file->second + clusters;
  file->second = clusters;
}

// Only marks; the walk happens at the next countOf, so several calls in a row cost one recount.
void DisketteSpace::invalidate(int drive) {
  if (isDiskette(drive)) {
    counts()[drive - 1].recountAll = true;
  }
}

void DisketteSpace::forgetAll() {
  for (DisketteCount& count : counts()) {
    forget(count);
  }
}

}  // namespace kv

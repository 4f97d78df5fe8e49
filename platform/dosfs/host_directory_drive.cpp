/*
 * Serves a drive's calls from a directory tree on the host. HostPathResolver turns a DOS path into
 * a host directory and a name, the DOS rules are checked, and then a host call does the work.
 * After a change the resolver and DisketteSpace are told, so that the known names and the room
 * counted on a diskette follow the host; when making or renaming fails on the host, the resolver
 * forgets the directory instead. find, lookupHost and open all refill the member opened_, so its
 * contents last only until the next of these calls, while the calls that change names use
 * directories of their own.
 */
#include "platform/dosfs/host_directory_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/host_io.h"
#include "platform/core/machine.h"
#include "platform/dosfs/disk_space.h"
#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/drive_map.h"
#include "platform/dosfs/host_file.h"

namespace kv {

namespace {

// Refuses by the DOS rules before the host is asked. An exclusive request fails first, so it gets
// fileExists even for a directory or a read-only file. Truncating needs a writable entry just as
// writing does.
DosError openExisting(const DosEntry& entry, const OpenRequest& request,
                      FileDescriptor& descriptor) {
  if (request.exclusive) {
    return DosError::fileExists;
  }
  if (entry.directory || ((request.write || request.truncate) && !entry.ownerWritable)) {
    return DosError::accessDenied;
  }
  int flags = O_CLOEXEC | (request.write ? (request.read ? O_RDWR : O_WRONLY) : O_RDONLY);
  descriptor = FileDescriptor(::open(entry.hostPath.c_str(), flags));
  if (!descriptor.valid()) {
    return dosErrorForHost(errno);
  }
  return DosError::none;
}

DosError createNew(const HostDirectory& directory, const std::string& name,
                   const OpenRequest& request, FileDescriptor& descriptor) {
  // Room is asked for before the host file exists, so a full diskette leaves no empty file behind.
  KV_RETURN_IF_ERROR(DisketteSpace::roomForEntry(directory, false));
  // A name DOS creates is stored as DOS spells it: upper case.
  std::string hostPath = directory.hostPath + "/" + name;
  // O_EXCL makes the open fail if the name has appeared on the host since the lookup, so a file
  // the resolver did not know of is not taken over.
  int flags = O_CLOEXEC | O_CREAT | O_EXCL | (request.read ? O_RDWR : O_WRONLY);
  descriptor = FileDescriptor(::open(hostPath.c_str(), flags, 0666));
  int hostError = errno;
  if (!descriptor.valid()) {
    HostPathResolver::forget(directory.hostPath);  // the host holds what was not known
    return dosErrorForHost(hostError);
  }
  HostPathResolver::made(directory, name, false);
  DisketteSpace::entryChanged(directory, name);
  if (request.attributesWhenMade != 0) {
    DosEntry made;
    made.dosName = name;
    made.hostPath = std::move(hostPath);
    return writeAttributes(made, request.attributesWhenMade, descriptor.get());
  }
  return DosError::none;
}

// The files of a directory share few times, and the local time of one is
// dear: each is worked out once a find.
class Stamps {
 public:
  // Remembers only the last time converted: for files stamped 100, 100, 200 the conversion runs
  // twice, and for 100, 200, 100 three times. known_ keeps a first time of 0 from matching the
  // initial seconds_.
  DosTimestamp of(std::int64_t seconds) {
    if (!known_ || seconds != seconds_) {
      stamp_ = dosTimestamp(seconds);
      seconds_ = seconds;
      known_ = true;
    }
    return stamp_;
  }

 private:
  bool known_ = false;
  std::int64_t seconds_ = 0;
  DosTimestamp stamp_{};
};

DriveEntry driveEntryOf(const std::string& name, unsigned attributes, std::uint64_t size,
                        std::int64_t modified, Stamps& stamps) {
  DriveEntry entry;
  entry.dosName = name;
  entry.attributes = attributes;
  entry.size = size;
  entry.stamp = stamps.of(modified);
  entry.modified = modified;
  return entry;
}

DriveEntry driveEntryOf(const std::string& name, unsigned attributes, std::uint64_t size,
                        std::int64_t modified) {
  Stamps stamps;
  return driveEntryOf(name, attributes, size, modified, stamps);
}

// The time stamp of the directory itself, or of the one the given levels up.
std::int64_t modifiedOf(const HostDirectory& directory, std::size_t levels) {
  std::string path = directory.hostPath;
  // Drops one name per level but stops at the drive's root, so it cannot climb into the host
  // directories above. For GAMES\CHESS, one level gives the time of GAMES.
  for (std::size_t i = 0; i < levels && i < directory.components.size(); ++i) {
    path = path.substr(0, path.rfind('/'));
  }
  return HostPathResolver::modifiedTime(path, levels == 0);
}

}  // namespace

DosError HostDirectoryDrive::find(const DosPath& path, unsigned mask,
                                  std::vector<DriveEntry>& entries) {
  entries.clear();
  HostDirectory& directory = opened_;
  std::string pattern;
  KV_RETURN_IF_ERROR(HostPathResolver::openParent(path, directory, pattern));
  WildcardMatcher matcher(pattern);
  // The high byte holds attributes an entry must have, the low byte those that may be shown. A
  // mask of 0x1010 gives 0x10 for both.
  const unsigned required = mask >> 8;
  mask &= 0xFF;
  // A search for the volume label alone never lists files. When nothing matches, the result is
  // still none with an empty list, as it is for any other search, so callers must look at entries.
  if (mask == kAttributeVolume) {
    std::string label = labelFindName(volumeLabel(directory.drive));
    if (directory.isRoot() && !label.empty() && matcher.matches(label)) {
      entries.push_back(driveEntryOf(label, kAttributeVolume, 0, modifiedOf(directory, 0)));
    }
    return DosError::none;
  }
  Stamps stamps;
  if (!directory.isRoot() && (mask & kAttributeDirectory) != 0) {
    if (matcher.matches(".")) {
      entries.push_back(
          driveEntryOf(".", kAttributeDirectory, 0, modifiedOf(directory, 0), stamps));
    }
    if (matcher.matches("..")) {
      entries.push_back(
          driveEntryOf("..", kAttributeDirectory, 0, modifiedOf(directory, 1), stamps));
    }
  }
  // No need to read what the mask would leave out anyway.
  const bool directories = (mask & kAttributeDirectory) != 0;
  // Only the directory bit of the required attributes narrows the list here.
  const bool onlyDirectories = directories && (required & kAttributeDirectory) != 0;
  for (const DosEntry& entry :
       HostPathResolver::list(directory, matcher, directories, onlyDirectories)) {
    unsigned attributes = readAttributes(entry);
    if (shownByMask(attributes, mask)) {
      entries.push_back(
          driveEntryOf(entry.dosName, attributes, entry.size, entry.modified, stamps));
    }
  }
  return DosError::none;
}

DosError HostDirectoryDrive::lookupHost(const DosPath& parsed, DosEntry& entry) {
  HostDirectory& directory = opened_;
  // All but the last name must be directories: \GAMES\CHESS has two components, so one is opened
  // and CHESS is looked up in it. The test for empty keeps the unsigned size from wrapping below
  // zero.
  std::size_t parents = parsed.components.empty() ? 0 : parsed.components.size() - 1;
  KV_RETURN_IF_ERROR(
      HostPathResolver::openDirectory(parsed.drive, parsed.components, parents, directory));
  // The root has no name in a parent, so its entry is made up here with dosName left empty. lookup
  // and setAttributes know the root by that empty name. If stat fails, the time keeps its default
  // and the lookup still succeeds.
  if (parsed.components.empty()) {
    entry = DosEntry{};
    entry.hostPath = directory.hostPath;
    entry.directory = true;
    struct ::stat info {};
    if (::stat(entry.hostPath.c_str(), &info) == 0) {
      entry.modified = info.st_mtim.tv_sec;
    }
    return DosError::none;
  }
  std::optional<DosEntry> found = HostPathResolver::find(directory, parsed.components.back());
  if (!found || (parsed.endsWithSeparator && !found->directory)) {
    return DosError::fileNotFound;
  }
  entry = std::move(*found);
  return DosError::none;
}

DosError HostDirectoryDrive::lookup(const DosPath& path, DriveEntry& entry) {
  DosEntry found;
  KV_RETURN_IF_ERROR(lookupHost(path, found));
  unsigned attributes = found.dosName.empty() ? kAttributeDirectory : readAttributes(found);
  entry = driveEntryOf(found.dosName, attributes, found.size, found.modified);
  return DosError::none;
}

DosError HostDirectoryDrive::open(const DosPath& path, const OpenRequest& request, bool freeHandle,
                                  std::unique_ptr<DriveFile>& file) {
  HostDirectory& directory = opened_;
  std::string name;
  KV_RETURN_IF_ERROR(HostPathResolver::openParent(path, directory, name));
  // A bad path is told before a full handle table. The test must stay ahead of creating and
  // truncating, or a file could be made or emptied with no handle to give for it.
  if (!freeHandle) {
    return DosError::tooManyOpenFiles;  // before anything is made
  }
  if (request.write || request.create) {
    // What the host has changed on a diskette counts before its room is used.
    DisketteSpace::takeHostChanges(directory.drive);
  }
  std::optional<DosEntry> entry = HostPathResolver::find(directory, name);
  FileDescriptor descriptor;
  DosError error = DosError::none;
  if (entry) {
    error = openExisting(*entry, request, descriptor);
  } else if (request.create) {
    error = createNew(directory, name, request, descriptor);
  } else {
    error = DosError::fileNotFound;
  }
  if (error != DosError::none) {
    return error;
  }
  // The host may spell an existing name in another case than DOS does, so the name is cut from the
  // host path. A new file has exactly the name asked for.
  std::string hostName = entry ? entry->hostPath.substr(entry->hostPath.rfind('/') + 1) : name;
  // Emptying waits until the open has succeeded, so a refused open leaves the old contents alone.
  // A new file is empty already and got its attributes in createNew.
  if (entry && request.truncate) {
    if (::ftruncate(descriptor.get(), 0) != 0) {
      return DosError::accessDenied;
    }
    DisketteSpace::fileResized(directory.drive, directory.hostPath, hostName, 0);
    if (request.attributesWhenEmptied) {
      KV_RETURN_IF_ERROR(writeAttributes(*entry, request.attributesWhenMade, descriptor.get()));
    }
  }
  // Only a diskette's room follows the sizes of its files.
  const bool diskette = DisketteSpace::isDiskette(directory.drive);
  file = std::make_unique<HostFile>(
      std::move(descriptor), directory.drive, diskette ? directory.hostPath : std::string(),
      diskette ? std::move(hostName) : std::string(), !diskette && !request.append, request.write);
  return DosError::none;
}

DosError HostDirectoryDrive::remove(const DosPath& path) {
  HostDirectory directory;
  std::string name;
  KV_RETURN_IF_ERROR(HostPathResolver::openParent(path, directory, name));
  std::optional<DosEntry> entry = HostPathResolver::find(directory, name);
  if (!entry) {
    return DosError::fileNotFound;
  }
  // The host's unlink goes by the rights of the directory and not of the file, so a read-only file
  // has to be refused here.
  if (entry->directory || !entry->ownerWritable) {
    return DosError::accessDenied;
  }
  if (::unlink(entry->hostPath.c_str()) != 0) {
    return dosErrorForHost(errno);
  }
  std::string hostName = entry->hostPath.substr(entry->hostPath.rfind('/') + 1);
  HostPathResolver::removed(directory, hostName);
  DisketteSpace::entryChanged(directory, hostName);
  return DosError::none;
}

DosError HostDirectoryDrive::setAttributes(const DosPath& path, unsigned attributes) {
  DosEntry entry;
  KV_RETURN_IF_ERROR(lookupHost(path, entry));
  if (entry.dosName.empty()) {
    return DosError::fileNotFound;
  }
  return writeAttributes(entry, attributes);
}

DosError HostDirectoryDrive::makeDirectory(const DosPath& path) {
  HostDirectory directory;
  std::string name;
  if (DosError error = HostPathResolver::openParent(path, directory, name);
      error != DosError::none) {
    // A missing parent is answered with accessDenied here, where rename answers pathNotFound for
    // its target.
    return error == DosError::fileNotFound ? DosError::accessDenied : error;
  }
  if (HostPathResolver::find(directory, name)) {
    return DosError::accessDenied;
  }
  std::string made = "\\" + joinDosComponents(directory.components, directory.components.size());
  // Counts the whole path without the drive letter: under \GAMES, the name CHESS gives 6 + 1 + 5 =
  // 12, the length of \GAMES\CHESS.
  if (made.size() + 1 + name.size() > kMaxDosDirectory) {
    return DosError::pathNotFound;
  }
  DisketteSpace::takeHostChanges(directory.drive);
  KV_RETURN_IF_ERROR(DisketteSpace::roomForEntry(directory, true));
  int result = ::mkdir((directory.hostPath + "/" + name).c_str(), 0777);
  int hostError = errno;
  if (result != 0) {
    HostPathResolver::forget(directory.hostPath);
    DosError error = dosErrorForHost(hostError);
    // The name may have appeared on the host since the lookup above, and it gets the same answer
    // as one found there.
    return error == DosError::fileExists ? DosError::accessDenied : error;
  }
  HostPathResolver::made(directory, name, true);
  DisketteSpace::entryChanged(directory, name);
  return DosError::none;
}

DosError HostDirectoryDrive::removeDirectory(const DosPath& path) {
  HostDirectory target;
  KV_RETURN_IF_ERROR(HostPathResolver::openWhole(path, target));
  // The root has no parent, so this test also keeps the component count less one, used below, from
  // wrapping.
  if (target.isRoot()) {
    return DosError::accessDenied;
  }
  KV_RETURN_IF_ERROR(checkNotCurrent(
      target.drive, joinDosComponents(target.components, target.components.size())));
  if (HostPathResolver::entryCount(target.hostPath) != 0) {
    return DosError::accessDenied;  // DOS's answer for a directory not empty
  }
  HostDirectory parent;
  KV_RETURN_IF_ERROR(HostPathResolver::openDirectory(target.drive, target.components,
                                                     target.components.size() - 1, parent));
  // The host refuses a directory that is not empty too, which covers a file added after the count
  // above.
  if (::rmdir(target.hostPath.c_str()) != 0) {
    return DosError::accessDenied;
  }
  std::string hostName = target.hostPath.substr(target.hostPath.rfind('/') + 1);
  HostPathResolver::removed(parent, hostName);
  // The directory may itself have been listed, so what is known of its contents goes as well as
  // its name in the parent.
  HostPathResolver::forget(target.hostPath);
  DisketteSpace::entryChanged(parent, hostName);
  return DosError::none;
}

DosError HostDirectoryDrive::rename(const DosPath& from, const DosPath& to) {
  HostDirectory source;
  std::string sourceName;
  KV_RETURN_IF_ERROR(HostPathResolver::openParent(from, source, sourceName));
  HostDirectory target;
  std::string targetName;
  if (DosError error = HostPathResolver::openParent(to, target, targetName);
      error != DosError::none) {
    return error == DosError::fileNotFound ? DosError::pathNotFound : error;
  }
  std::optional<DosEntry> entry = HostPathResolver::find(source, sourceName);
  if (!entry) {
    return DosError::fileNotFound;
  }
  std::optional<DosEntry> existing = HostPathResolver::find(target, targetName);
  // Both names may lead to one file: if the host holds readme.txt, renaming README.TXT to
  // README.TXT finds it twice. That is allowed, and the host file then takes the upper case
  // spelling. Any other existing target is refused, since the host's rename would silently replace
  // it.
  bool sameEntry = existing && existing->hostPath == entry->hostPath;
  if (entry->directory || (existing && !sameEntry)) {
    return DosError::accessDenied;
  }
  // A rename within one directory reuses its entry, so only a move needs room for a new one.
  if (source.hostPath != target.hostPath) {
    KV_RETURN_IF_ERROR(DisketteSpace::roomForEntry(target, false));
  }
  std::string targetPath = target.hostPath + "/" + targetName;
  if (targetPath == entry->hostPath) {
    return DosError::none;  // the name it has already
  }
  int result = std::rename(entry->hostPath.c_str(), targetPath.c_str());
  int hostError = errno;
  if (result != 0) {
    HostPathResolver::forget(source.hostPath);
    HostPathResolver::forget(target.hostPath);
    return dosErrorForHost(hostError);
  }
  std::string hostName = entry->hostPath.substr(entry->hostPath.rfind('/') + 1);
  HostPathResolver::removed(source, hostName);
  // The new name is kept for this file from now on, as a name the machine made.
  HostPathResolver::made(target, targetName, false);
  DisketteSpace::entryChanged(source, hostName);
  DisketteSpace::entryChanged(target, targetName);
  return DosError::none;
}

// Gives the path from the root without a leading separator, the form changeDirectory stores as the
// current directory.
DosError HostDirectoryDrive::directoryOf(const DosPath& path, std::string& directory) {
  HostDirectory target;
  KV_RETURN_IF_ERROR(HostPathResolver::openWhole(path, target));
  directory = joinDosComponents(target.components, target.components.size());
  return DosError::none;
}

DosError HostDirectoryDrive::figures(DiskFigures& figures) {
  const DriveSlot* slot = driveSlot(drive_);
  if (slot == nullptr) {
    return DosError::invalidDrive;
  }
  if (slot->kind == DriveKind::hardDisk) {
    struct ::statvfs info {};
    if (::statvfs(slot->hostPath, &info) != 0) {
      return DosError::notReady;
    }
    // f_blocks and f_bavail both count in units of f_frsize, and f_bavail leaves out blocks the
    // host reserves for privileged users.
    figures = hardDiskFigures(info.f_frsize, info.f_blocks, info.f_bavail);
    return DosError::none;
  }
  // A diskette's size comes from its geometry, not from the host disk beneath it. Host changes are
  // taken in first, so the free clusters read below include them.
  DisketteSpace::takeHostChanges(drive_);
  if (driveRootDirectory(drive_).empty()) {
    return DosError::notReady;
  }
  const DisketteGeometry& geometry = disketteGeometry(slot->disketteKind);
  figures.bytesPerSector = kBytesPerSector;
  figures.sectorsPerCluster = geometry.sectorsPerCluster;
  figures.totalClusters = geometry.totalClusters;
  figures.availableClusters = static_cast<std::uint16_t>(DisketteSpace::freeClusters(drive_));
  return DosError::none;
}

bool HostDirectoryDrive::ready() { return !driveRootDirectory(drive_).empty(); }

}  // namespace kv

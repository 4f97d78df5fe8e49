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

#include "platform/core/machine.h"
#include "platform/dosfs/disk_space.h"
#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/drive_map.h"
#include "platform/dosfs/handle_buffer.h"

namespace kv {

namespace {

std::uint64_t sizeOf(int descriptor) {
  struct ::stat info {};
  return ::fstat(descriptor, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

bool writeAll(int descriptor, const char* bytes, std::size_t count, std::size_t& written) {
  written = 0;
  while (written < count) {
    ssize_t result = ::write(descriptor, bytes + written, count - written);
    if (result < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    written += static_cast<std::size_t>(result);
  }
  return true;
}

// A host file behind a DOS handle, with the room on a diskette checked before
// every write. On a hard disk, where no room is counted, the small pieces
// programs move meet in a buffer.
class HostFile : public DriveFile {
 public:
  HostFile(int descriptor, int drive, std::string directory, std::string hostName, bool buffered,
           bool writes)
      : descriptor_(descriptor),
        drive_(drive),
        directory_(std::move(directory)),
        hostName_(std::move(hostName)),
        writes_(writes) {
    struct ::stat identity {};
    if (buffered && ::fstat(descriptor, &identity) == 0) {
      buffer_.emplace(descriptor);
      device_ = identity.st_dev;
      inode_ = identity.st_ino;
    }
  }
  ~HostFile() override {
    if (descriptor_ >= 0) {
      settle();
      ::close(descriptor_);
    }
  }

  void settle() override {
    if (buffer_) {
      buffer_->settle();
    }
  }

  bool sharesFileWith(const DriveFile& other) const override {
    const auto* host = dynamic_cast<const HostFile*>(&other);
    return host != nullptr && buffer_ && host->buffer_ && host->device_ == device_ &&
           host->inode_ == inode_;
  }

  DosError read(void* buffer, unsigned count, unsigned& done) override {
    if (buffer_ && !writes_) {
      return buffer_->read(buffer, count, done);
    }
    settle();
    done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
      ssize_t result = ::read(descriptor_, bytes + done, count - done);
      if (result < 0 && errno == EINTR) {
        continue;
      }
      if (result < 0) {
        return dosErrorForHost(errno);
      }
      if (result == 0) {
        break;
      }
      done += static_cast<unsigned>(result);
    }
    return DosError::none;
  }

  DosError write(const void* buffer, unsigned count, bool append, unsigned& done) override {
    if (buffer_ && count > 0 && !append) {
      return buffer_->write(buffer, count, done);
    }
    settle();  // a write of nothing sets the length at the position
    done = 0;
    std::uint64_t size = sizeOf(descriptor_);
    off_t position = append ? ::lseek(descriptor_, 0, SEEK_END) : ::lseek(descriptor_, 0, SEEK_CUR);
    if (position < 0) {
      return DosError::accessDenied;
    }
    auto start = static_cast<std::uint64_t>(position);
    if (count == 0) {
      // A write of nothing sets the file's length to the position, as on DOS.
      if (DisketteSpace::sizeThatFits(drive_, size, start) < start) {
        return DosError::diskFull;
      }
      if (::ftruncate(descriptor_, position) != 0) {
        return dosErrorForHost(errno);
      }
      DisketteSpace::fileResized(drive_, directory_, hostName_, start);
      return DosError::none;
    }
    std::uint64_t wanted = std::max(size, start + count);
    std::uint64_t fits = DisketteSpace::sizeThatFits(drive_, size, wanted);
    std::size_t room =
        fits > start ? static_cast<std::size_t>(std::min<std::uint64_t>(count, fits - start)) : 0;
    std::size_t written = 0;
    bool ok = writeAll(descriptor_, static_cast<const char*>(buffer), room, written);
    int hostError = errno;
    done = static_cast<unsigned>(written);
    DisketteSpace::fileResized(drive_, directory_, hostName_, std::max(size, start + written));
    if (!ok) {
      return dosErrorForHost(hostError);
    }
    return written < count ? DosError::diskFull : DosError::none;
  }

  DosError length(std::int64_t& length) override {
    settle();
    length = static_cast<std::int64_t>(sizeOf(descriptor_));
    return DosError::none;
  }

  DosError resize(std::int64_t size) override {
    settle();
    std::uint64_t oldSize = sizeOf(descriptor_);
    auto wanted = static_cast<std::uint64_t>(size);
    if (DisketteSpace::sizeThatFits(drive_, oldSize, wanted) < wanted) {
      return DosError::diskFull;
    }
    if (::ftruncate(descriptor_, static_cast<off_t>(size)) != 0) {
      return dosErrorForHost(errno);
    }
    DisketteSpace::fileResized(drive_, directory_, hostName_, wanted);
    return DosError::none;
  }

  DosError modified(std::int64_t& seconds) override {
    settle();
    struct ::stat info {};
    if (::fstat(descriptor_, &info) != 0) {
      return dosErrorForHost(errno);
    }
    seconds = info.st_mtim.tv_sec;
    return DosError::none;
  }

  DosError setModified(std::int64_t seconds) override {
    settle();  // bytes written after it would move the time again
    timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    return ::futimens(descriptor_, times) == 0 ? DosError::none : dosErrorForHost(errno);
  }

  DosError close() override {
    settle();
    DosError held = buffer_ ? buffer_->takeFailure() : DosError::none;
    bool closed = ::close(descriptor_) == 0;
    descriptor_ = -1;
    if (held != DosError::none) {
      return held;
    }
    return closed ? DosError::none : DosError::accessDenied;
  }

 private:
  int descriptor_;
  int drive_;
  std::string directory_;  // the host directory holding it
  std::string hostName_;   // its name there
  bool writes_;
  std::optional<HandleBuffer> buffer_;
  dev_t device_ = 0;  // the host file, to tell handles open on the same one
  ino_t inode_ = 0;
};

DosError openExisting(const DosEntry& entry, const OpenRequest& request, int& descriptor) {
  if (request.exclusive) {
    return DosError::fileExists;
  }
  if (entry.directory || ((request.write || request.truncate) && !entry.ownerWritable)) {
    return DosError::accessDenied;
  }
  int flags = O_CLOEXEC | (request.write ? (request.read ? O_RDWR : O_WRONLY) : O_RDONLY);
  descriptor = ::open(entry.hostPath.c_str(), flags);
  if (descriptor < 0) {
    return dosErrorForHost(errno);
  }
  return DosError::none;
}

DosError createNew(const HostDirectory& directory, const std::string& name,
                   const OpenRequest& request, int& descriptor) {
  if (DosError error = DisketteSpace::roomForEntry(directory, false); error != DosError::none) {
    return error;
  }
  // A name DOS creates is stored as DOS spells it: upper case.
  std::string hostPath = directory.hostPath + "/" + name;
  int flags = O_CLOEXEC | O_CREAT | O_EXCL | (request.read ? O_RDWR : O_WRONLY);
  descriptor = ::open(hostPath.c_str(), flags, 0666);
  int hostError = errno;
  if (descriptor < 0) {
    HostPathResolver::forget(directory.hostPath);  // the host holds what was not known
    return dosErrorForHost(hostError);
  }
  HostPathResolver::made(directory, name, false);
  DisketteSpace::entryChanged(directory, name);
  if (request.attributesWhenMade != 0) {
    DosEntry made;
    made.dosName = name;
    made.hostPath = hostPath;
    writeAttributes(made, request.attributesWhenMade);
  }
  return DosError::none;
}

// The files of a directory share few times, and the local time of one is
// dear: each is worked out once a find.
class Stamps {
 public:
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
  for (std::size_t i = 0; i < levels && i < directory.components.size(); ++i) {
    path = path.substr(0, path.rfind('/'));
  }
  return HostPathResolver::modifiedTime(path);
}

}  // namespace

DosError HostDirectoryDrive::find(const DosPath& path, unsigned mask,
                                  std::vector<DriveEntry>& entries) {
  entries.clear();
  HostDirectory directory;
  std::string pattern;
  if (DosError error = HostPathResolver::openParent(path, directory, pattern);
      error != DosError::none) {
    return error;
  }
  WildcardMatcher matcher(pattern);
  if (mask == kAttributeVolume) {
    std::string label = labelFindName(volumeLabel(directory.drive));
    if (directory.isRoot() && !label.empty() && matcher.matches(label)) {
      entries.push_back(driveEntryOf(label, kAttributeVolume, 0, modifiedOf(directory, 0)));
    }
    return DosError::none;
  }
  if (!directory.isRoot() && (mask & kAttributeDirectory) != 0) {
    if (matcher.matches(".")) {
      entries.push_back(driveEntryOf(".", kAttributeDirectory, 0, modifiedOf(directory, 0)));
    }
    if (matcher.matches("..")) {
      entries.push_back(driveEntryOf("..", kAttributeDirectory, 0, modifiedOf(directory, 1)));
    }
  }
  // No need to read what the mask would leave out anyway.
  const bool directories = (mask & kAttributeDirectory) != 0;
  Stamps stamps;
  for (const DosEntry& entry : HostPathResolver::list(directory, matcher, directories)) {
    unsigned attributes = readAttributes(entry);
    if (shownByMask(attributes, mask)) {
      entries.push_back(
          driveEntryOf(entry.dosName, attributes, entry.size, entry.modified, stamps));
    }
  }
  return DosError::none;
}

DosError HostDirectoryDrive::lookupHost(const DosPath& parsed, DosEntry& entry) {
  HostDirectory directory;
  std::size_t parents = parsed.components.empty() ? 0 : parsed.components.size() - 1;
  DosError error =
      HostPathResolver::openDirectory(parsed.drive, parsed.components, parents, directory);
  if (error != DosError::none) {
    return error;
  }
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
  entry = *found;
  return DosError::none;
}

DosError HostDirectoryDrive::lookup(const DosPath& path, DriveEntry& entry) {
  DosEntry found;
  if (DosError error = lookupHost(path, found); error != DosError::none) {
    return error;
  }
  unsigned attributes = found.dosName.empty() ? kAttributeDirectory : readAttributes(found);
  entry = driveEntryOf(found.dosName, attributes, found.size, found.modified);
  return DosError::none;
}

DosError HostDirectoryDrive::open(const DosPath& path, const OpenRequest& request, bool freeHandle,
                                  std::unique_ptr<DriveFile>& file) {
  HostDirectory directory;
  std::string name;
  if (DosError error = HostPathResolver::openParent(path, directory, name);
      error != DosError::none) {
    return error;
  }
  if (!freeHandle) {
    return DosError::tooManyOpenFiles;  // before anything is made
  }
  if (request.write || request.create) {
    // What the host has changed on a diskette counts before its room is used.
    DisketteSpace::takeHostChanges(directory.drive);
  }
  std::optional<DosEntry> entry = HostPathResolver::find(directory, name);
  int descriptor = -1;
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
  std::string hostName = entry ? entry->hostPath.substr(entry->hostPath.rfind('/') + 1) : name;
  if (entry && request.truncate) {
    if (::ftruncate(descriptor, 0) != 0) {
      ::close(descriptor);
      return DosError::accessDenied;
    }
    DisketteSpace::fileResized(directory.drive, directory.hostPath, hostName, 0);
    if (request.attributesWhenEmptied) {
      writeAttributes(*entry, request.attributesWhenMade);
    }
  }
  bool buffered = !DisketteSpace::isDiskette(directory.drive) && !request.append;
  file = std::make_unique<HostFile>(descriptor, directory.drive, directory.hostPath, hostName,
                                    buffered, request.write);
  return DosError::none;
}

DosError HostDirectoryDrive::remove(const DosPath& path) {
  HostDirectory directory;
  std::string name;
  if (DosError error = HostPathResolver::openParent(path, directory, name);
      error != DosError::none) {
    return error;
  }
  std::optional<DosEntry> entry = HostPathResolver::find(directory, name);
  if (!entry) {
    return DosError::fileNotFound;
  }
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
  if (DosError error = lookupHost(path, entry); error != DosError::none) {
    return error;
  }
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
    return error == DosError::fileNotFound ? DosError::accessDenied : error;
  }
  if (HostPathResolver::find(directory, name)) {
    return DosError::accessDenied;
  }
  std::string made = "\\" + joinDosComponents(directory.components, directory.components.size());
  if (made.size() + 1 + name.size() > kMaxDosDirectory) {
    return DosError::pathNotFound;
  }
  DisketteSpace::takeHostChanges(directory.drive);
  if (DosError error = DisketteSpace::roomForEntry(directory, true); error != DosError::none) {
    return error;
  }
  int result = ::mkdir((directory.hostPath + "/" + name).c_str(), 0777);
  int hostError = errno;
  if (result != 0) {
    HostPathResolver::forget(directory.hostPath);
    DosError error = dosErrorForHost(hostError);
    return error == DosError::fileExists ? DosError::accessDenied : error;
  }
  HostPathResolver::made(directory, name, true);
  DisketteSpace::entryChanged(directory, name);
  return DosError::none;
}

DosError HostDirectoryDrive::removeDirectory(const DosPath& path) {
  HostDirectory target;
  if (DosError error = HostPathResolver::openWhole(path, target); error != DosError::none) {
    return error;
  }
  if (target.isRoot()) {
    return DosError::accessDenied;
  }
  if (DosError error = checkNotCurrent(
          target.drive, joinDosComponents(target.components, target.components.size()));
      error != DosError::none) {
    return error;
  }
  if (HostPathResolver::entryCount(target.hostPath) != 0) {
    return DosError::accessDenied;  // DOS's answer for a directory not empty
  }
  HostDirectory parent;
  HostPathResolver::openDirectory(target.drive, target.components, target.components.size() - 1,
                                  parent);
  if (::rmdir(target.hostPath.c_str()) != 0) {
    return DosError::accessDenied;
  }
  std::string hostName = target.hostPath.substr(target.hostPath.rfind('/') + 1);
  HostPathResolver::removed(parent, hostName);
  HostPathResolver::forget(target.hostPath);
  DisketteSpace::entryChanged(parent, hostName);
  return DosError::none;
}

DosError HostDirectoryDrive::rename(const DosPath& from, const DosPath& to) {
  HostDirectory source;
  std::string sourceName;
  if (DosError error = HostPathResolver::openParent(from, source, sourceName);
      error != DosError::none) {
    return error;
  }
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
  bool sameEntry = existing && existing->hostPath == entry->hostPath;
  if (entry->directory || (existing && !sameEntry)) {
    return DosError::accessDenied;
  }
  if (source.hostPath != target.hostPath) {
    if (DosError error = DisketteSpace::roomForEntry(target, false); error != DosError::none) {
      return error;
    }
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

DosError HostDirectoryDrive::directoryOf(const DosPath& path, std::string& directory) {
  HostDirectory target;
  if (DosError error = HostPathResolver::openWhole(path, target); error != DosError::none) {
    return error;
  }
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
    figures = hardDiskFigures(info.f_frsize, info.f_blocks, info.f_bavail);
    return DosError::none;
  }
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

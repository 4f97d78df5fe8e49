/*
 * Carries out DOS file calls on a FAT volume inside an image file of the host. Calls that take a
 * path walk it from the root through openDirectory, which mounts first, so the volume and the hold
 * on the image are settled before a directory is read. Lookups and changes then go straight to the
 * volume and rely on that order. An opened file is handed out as an ImageFile that shares the hold
 * and the volume, and so still has both after the drive lets go of its own.
 */
#include "platform/dosfs/image_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/core/machine.h"
#include "platform/dosfs/directory_watch.h"
#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/dos_names.h"

namespace kv {

namespace {

// The bits a program may choose for an entry. setAttributes refuses others, while open drops them
// silently.
constexpr unsigned kSettableBits =
    kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeArchive;

// The moment a directory entry's stamp names, in local time, under zone: the
// TZ the program has now.
std::int64_t secondsOf(std::uint16_t date, std::uint16_t time, const char* zone) {
  std::int64_t seconds = 0;
  if (hostSeconds({date, time}, seconds, zone)) {
    return seconds;
  }
  // A stamp out of range, as damage leaves: the moment mktime makes of it.
  std::tm local = brokenDownTime({date, time});
  // mktime goes by the process's TZ, not by the zone argument, so both ways agree only while zone
  // is the current TZ.
  std::time_t made = std::mktime(&local);
  // A result of -1 can be a failure or the last second before 1970; both are shown as 0.
  return made == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(made);
}

// The caller passes the zone so that a listing reads the environment once, not once an entry. A
// directory shows size 0 whatever its entry stores.
DriveEntry driveEntryOf(const FatEntry& entry, const char* zone) {
  DriveEntry shown;
  shown.dosName = entry.name;
  shown.attributes = entry.attributes & 0x3F;
  shown.size = entry.isDirectory() ? 0 : entry.size;
  shown.stamp = {entry.date, entry.time};
  shown.modified = secondsOf(entry.date, entry.time, zone);
  return shown;
}

// Once its file is removed, or renamed by another program, every call fails
// (kEndedFile) and the image is not touched.
class ImageFile : public DriveFile {
 public:
  ImageFile(std::shared_ptr<DisketteHold> hold, std::shared_ptr<FatVolume> volume,
            std::shared_ptr<FatFile> file)
      : hold_(std::move(hold)), volume_(std::move(volume)), file_(std::move(file)) {}
  // A program that ends without closing its files has them closed, as DOS did.
  ~ImageFile() override { (void)volume_->commit(*file_); }
  // Two copies would each commit the same file when destroyed, and their positions would drift
  // apart.
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // The position moves by what the volume reports in done, even when an error comes with it.
  DosError read(void* buffer, unsigned count, unsigned& done) override {
    DosError error = volume_->read(*file_, position_, buffer, count, done);
    position_ += done;
    return error;
  }

  // An append moves the position to the present end first, and it stays there for later reads and
  // writes.
  DosError write(const void* buffer, unsigned count, bool append, unsigned& done) override {
    // Cleared here because the ways out through length and resize never set it.
    done = 0;
    if (append) {
      std::int64_t end = 0;
      KV_RETURN_IF_ERROR(length(end));
      position_ = static_cast<std::uint64_t>(end);
    }
    // Writing nothing sets the file's size to the position: at position 100, a file of 500 bytes
    // is cut to 100. With append the position is already the end, so the size stays as it was.
    if (count == 0) {
      return volume_->resize(*file_, position_);
    }
    DosError error = volume_->write(*file_, position_, buffer, count, done);
    position_ += done;
    return error;
  }

  DosError length(std::int64_t& length) override {
    FatEntry entry;
    DosError error = volume_->entryOf(*file_, entry);
    length = error == DosError::none ? entry.size : 0;
    return error;
  }

  // The position is left alone and may then lie past the new end. A negative size must not come
  // in, as the cast would turn -1 into the largest 64-bit value.
  DosError resize(std::int64_t size) override {
    return volume_->resize(*file_, static_cast<std::uint64_t>(size));
  }

  DosError modified(std::int64_t& seconds) override {
    FatEntry entry;
    DosError error = volume_->entryOf(*file_, entry);
    seconds = error == DosError::none ? secondsOf(entry.date, entry.time, std::getenv("TZ")) : 0;
    return error;
  }

  DosError setModified(std::int64_t seconds) override {
    return volume_->setStamp(*file_, dosTimestamp(seconds));
  }

  // The entry changes held back go to the image: before a child program
  // reads it, and at the close.
  void settle() override { (void)volume_->commit(*file_); }
  // The one commit whose error reaches the caller; settle and the destructor drop theirs.
  DosError close() override { return volume_->commit(*file_); }

 private:
  // Declared first and so destroyed last: the volume and the file go while the hold still stands.
  std::shared_ptr<DisketteHold> hold_;  // an open file keeps the diskette the machine's
  std::shared_ptr<FatVolume> volume_;
  std::shared_ptr<FatFile> file_;
  std::uint64_t position_ = 0;
};

}  // namespace

// The watch is built from the member, as the parameter has been moved from by then. This needs
// imagePath_ declared before pathWatch_. Drives count from 1, as mount's slot index shows.
ImageDrive::ImageDrive(int drive, std::string imagePath, const FatVolumePlace& place)
    : drive_(drive), imagePath_(std::move(imagePath)), place_(place), pathWatch_(imagePath_) {}

// Brings the volume in line with the file now at the path. On success volume_ and hold_ are both
// set, and on failure both are empty, so a volume_ that is set means hold_ may be used.
DosError ImageDrive::mount() {
  // quiet collects waiting news before it answers, so a replaced file is noticed here and the host
  // is asked below.
  if (volume_ && pathWatch_.quiet()) {
    volume_->keepWhileHeld(hold_->changes());
    return DosError::none;
  }
  // A watch costs the host more to set up than a few looks, and the first
  // watch of a process makes its end cost more than many.
  if (volume_ && watchable_) {
    // The cap at 1025 keeps the count from overflowing. It is never set back, so a watch ended by
    // news can be started again without another long count.
    looks_ = std::min(looks_ + 1, kLooksUnwatchedAlone + 1);
    // With other watches in the process the 17th look starts one; alone, the 1025th does.
    if (looks_ > kLooksUnwatchedAlone ||
        (looks_ > kLooksUnwatched && DirectoryWatch::instance().watching())) {
      // Started before the look below: a file put at the path between the two is then either seen
      // by the look or told by the watch. One failure ends the attempts for this drive.
      watchable_ = pathWatch_.start();
    }
  }
  // The file's identity alone: a look at its times would make the host stamp
  // the next write anew, which costs that write more than the look.
  struct ::statx info {};
  if (::statx(AT_FDCWD, imagePath_.c_str(), 0, STATX_INO, &info) != 0) {
    // This drops only the drive's own shares; open files keep theirs.
    volume_.reset();
    hold_.reset();
    return DosError::notReady;
  }
  // Another file put at the path on the host is another diskette.
  if (volume_ && volume_->isFileOf(makedev(info.stx_dev_major, info.stx_dev_minor),
                                   static_cast<ino_t>(info.stx_ino))) {
    volume_->keepWhileHeld(hold_->changes());
    return DosError::none;
  }
  volume_.reset();
  hold_.reset();
  DriveSlot& slot = machine().dos.drives[drive_ - 1];
  // Held before it is read, as another machine may be writing it.
  hold_ = DisketteHold::take(imagePath_, ::access(imagePath_.c_str(), W_OK) == 0);
  // Set at each attempt, so a take that succeeds later clears the mark.
  slot.inUse = hold_ == nullptr;
  if (!hold_) {
    return DosError::notReady;
  }
  // Kept in a local until every check has passed, so that a failure leaves volume_ empty.
  std::unique_ptr<FatVolume> opened;
  if (DosError error = FatVolume::open(imagePath_, opened, place_, hold_->changes());
      error != DosError::none) {
    hold_.reset();
    return error;
  }
  // What is never written may be read by others meanwhile.
  if (!opened->writable() && !hold_->share()) {
    hold_.reset();
    // Cleared above when the hold was taken, so it has to be set again for a hold that could not
    // be shared.
    slot.inUse = 1;
    return DosError::notReady;
  }
  slot.damaged = opened->damaged();
  opened->keepWhileHeld(hold_->changes());
  volume_ = std::move(opened);
  return DosError::none;
}

// Does not mount: openDirectory must have succeeded first. A missing name is no error but an empty
// entry, which callers test for.
DosError ImageDrive::findEntry(const Directory& directory, const std::string& name,
                               std::optional<FatEntry>& entry) {
  return volume_->find(directory.cluster, name, entry);
}

// Walks the first count components only; with a count of 0 it still mounts and gives the root.
DosError ImageDrive::openDirectory(const std::vector<std::string>& components, std::size_t count,
                                   Directory& out) {
  out = Directory{};
  KV_RETURN_IF_ERROR(mount());
  std::vector<std::uint16_t> ancestors;
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<FatEntry> entry;
    KV_RETURN_IF_ERROR(findEntry(out, components[i], entry));
    if (!entry || !entry->isDirectory()) {
      return DosError::pathNotFound;
    }
    // A sub-directory without clusters of its own, or one that is its own
    // ancestor: a walk would go round for ever.
    if (entry->firstCluster == kRootDirectory || entry->firstCluster == out.cluster ||
        std::find(ancestors.begin(), ancestors.end(), entry->firstCluster) != ancestors.end()) {
      return kDamagedImage;
    }
    // For \A\B at clusters 5 and 9, the list holds the root and 5 while out.cluster is 9. A
    // further entry pointing to 5 is found in the list, and one pointing to 9 by the comparison
    // with out.cluster.
    ancestors.push_back(out.cluster);
    out.parentCluster = out.cluster;
    out.cluster = entry->firstCluster;
    out.entry = std::move(*entry);
    out.components.push_back(components[i]);
  }
  return DosError::none;
}

// Opens the directory holding the last component and gives that component as name, without
// checking that it exists. The root and a path with a trailing separator give fileNotFound, but
// only after the walk, so its errors come first. makeDirectory and rename turn that code into
// their own.
DosError ImageDrive::openParent(const DosPath& parsed, Directory& directory, std::string& name) {
  if (parsed.components.empty()) {
    DosError error = openDirectory(parsed.components, 0, directory);
    return error != DosError::none ? error : DosError::fileNotFound;
  }
  name = parsed.components.back();
  DosError error = openDirectory(parsed.components, parsed.components.size() - 1, directory);
  if (error == DosError::none && parsed.endsWithSeparator) {
    return DosError::fileNotFound;
  }
  return error;
}

// The length is tested before mounting, so an overlong path fails the same way whatever the image
// holds.
DosError ImageDrive::openWhole(const DosPath& parsed, Directory& directory) {
  if (("\\" + joinDosComponents(parsed.components, parsed.components.size())).size() >
      kMaxDosDirectory) {
    return DosError::pathNotFound;
  }
  return openDirectory(parsed.components, parsed.components.size(), directory);
}

DosError ImageDrive::findNamed(const DosPath& parsed, std::optional<FatEntry>& entry) {
  entry.reset();
  Directory directory;
  // Without the test for an empty path, 0 - 1 would wrap to a huge count.
  std::size_t parents = parsed.components.empty() ? 0 : parsed.components.size() - 1;
  KV_RETURN_IF_ERROR(openDirectory(parsed.components, parents, directory));
  if (parsed.components.empty()) {
    return DosError::none;
  }
  KV_RETURN_IF_ERROR(findEntry(directory, parsed.components.back(), entry));
  if (!entry || (parsed.endsWithSeparator && !entry->isDirectory())) {
    return DosError::fileNotFound;
  }
  return DosError::none;
}

DosError ImageDrive::find(const DosPath& path, unsigned mask, std::vector<DriveEntry>& entries) {
  entries.clear();
  Directory directory;
  std::string pattern;
  KV_RETURN_IF_ERROR(openParent(path, directory, pattern));
  WildcardMatcher matcher(pattern);
  // Only a mask of exactly the volume bit asks for the label. Below the root, or when the label
  // does not match, the call succeeds with no entries.
  if (mask == kAttributeVolume) {
    std::optional<FatEntry> label;
    KV_RETURN_IF_ERROR(volume_->volumeLabel(label));
    if (directory.isRoot() && label && matcher.matches(label->name)) {
      entries.push_back(driveEntryOf(*label, std::getenv("TZ")));
    }
    return DosError::none;
  }
  std::vector<FatEntry> listed;
  KV_RETURN_IF_ERROR(volume_->list(directory.cluster, listed, &matcher));
  entries.reserve(listed.size());
  const char* zone = std::getenv("TZ");
  for (const FatEntry& entry : listed) {
    // A blank name, which only damage leaves, names nothing a path could reach.
    if (!entry.name.empty() && (entry.attributes & kAttributeVolume) == 0 &&
        shownByMask(entry.attributes, mask)) {
      entries.push_back(driveEntryOf(entry, zone));
    }
  }
  return DosError::none;
}

DosError ImageDrive::lookup(const DosPath& path, DriveEntry& entry) {
  std::optional<FatEntry> found;
  KV_RETURN_IF_ERROR(findNamed(path, found));
  if (!found) {
    entry = DriveEntry{};
    entry.attributes = kAttributeDirectory;
    // The root has no entry to take a stamp from, so it gets 1 January 1980 at midnight: year 0
    // from 1980, month 1 shifted by 5, day 1, which makes 33.
    entry.stamp = {static_cast<std::uint16_t>((1 << 5) | 1), 0};
    entry.modified = secondsOf(entry.stamp.date, entry.stamp.time, std::getenv("TZ"));
    return DosError::none;
  }
  entry = driveEntryOf(*found, std::getenv("TZ"));
  return DosError::none;
}

// The checks run from path to handle to existing entry, and file is set only once everything has
// succeeded.
DosError ImageDrive::open(const DosPath& path, const OpenRequest& request, bool freeHandle,
                          std::unique_ptr<DriveFile>& file) {
  Directory directory;
  std::string name;
  KV_RETURN_IF_ERROR(openParent(path, directory, name));
  if (!freeHandle) {
    return DosError::tooManyOpenFiles;  // before anything is made
  }
  std::optional<FatEntry> entry;
  KV_RETURN_IF_ERROR(findEntry(directory, name, entry));
  if (!entry && !request.create) {
    return DosError::fileNotFound;
  }
  std::shared_ptr<FatFile> opened;
  if (entry) {
    if (request.exclusive) {
      return DosError::fileExists;
    }
    bool readOnly = (entry->attributes & kAttributeReadOnly) != 0;
    // A read-only file can still be opened for reading alone.
    if (entry->isDirectory() || ((request.write || request.truncate) && readOnly)) {
      return DosError::accessDenied;
    }
    KV_RETURN_IF_ERROR(volume_->openFile(entry->offset, opened, true));
    if (request.truncate) {
      // Emptied before its attributes change, so an error in the second step leaves an empty file.
      KV_RETURN_IF_ERROR(volume_->resize(*opened, 0));
      if (request.attributesWhenEmptied) {
        // The archive bit is added whatever was asked: a request for read-only stores read-only
        // and archive.
        auto attributes = static_cast<std::uint8_t>((request.attributesWhenMade & kSettableBits) |
                                                    kAttributeArchive);
        KV_RETURN_IF_ERROR(volume_->setAttributes(entry->offset, attributes));
      }
    }
  } else {
    FatEntry made;
    auto attributes = static_cast<std::uint8_t>(request.attributesWhenMade & kSettableBits);
    KV_RETURN_IF_ERROR(volume_->create(directory.cluster, name, attributes, made, &opened));
  }
  file = std::make_unique<ImageFile>(hold_, volume_, std::move(opened));
  return DosError::none;
}

DosError ImageDrive::remove(const DosPath& path) {
  Directory directory;
  std::string name;
  KV_RETURN_IF_ERROR(openParent(path, directory, name));
  std::optional<FatEntry> entry;
  KV_RETURN_IF_ERROR(findEntry(directory, name, entry));
  if (!entry) {
    return DosError::fileNotFound;
  }
  if (entry->isDirectory() || (entry->attributes & kAttributeReadOnly) != 0) {
    return DosError::accessDenied;
  }
  return volume_->remove(directory.cluster, *entry);
}

DosError ImageDrive::setAttributes(const DosPath& path, unsigned attributes) {
  std::optional<FatEntry> entry;
  KV_RETURN_IF_ERROR(findNamed(path, entry));
  if (!entry) {
    return DosError::fileNotFound;  // the root has no entry to hold attributes
  }
  if (entry->isDirectory()) {
    // A directory keeps its directory bit; read-only means nothing for it.
    attributes &= ~(kAttributeDirectory | kAttributeReadOnly);
  }
  // Tested after the directory's bits are cleared: the directory bit is refused on a file, while
  // on a directory it and read-only together come down to 0.
  if ((attributes & ~kSettableBits) != 0) {
    return DosError::accessDenied;
  }
  return volume_->setAttributes(entry->offset, static_cast<std::uint8_t>(attributes));
}

DosError ImageDrive::makeDirectory(const DosPath& path) {
  Directory directory;
  std::string name;
  if (DosError error = openParent(path, directory, name); error != DosError::none) {
    // fileNotFound here means the root or a trailing separator, not a missing parent.
    return error == DosError::fileNotFound ? DosError::accessDenied : error;
  }
  std::optional<FatEntry> entry;
  KV_RETURN_IF_ERROR(findEntry(directory, name, entry));
  if (entry) {
    return DosError::accessDenied;
  }
  std::string made = "\\" + joinDosComponents(directory.components, directory.components.size());
  // Below the root this is the full length with its separator: \AB and CD give 3 + 1 + 2 = 6, as
  // in \AB\CD. The limit is the one openWhole applies, so a directory made here can be opened
  // there.
  if (made.size() + 1 + name.size() > kMaxDosDirectory) {
    return DosError::pathNotFound;
  }
  return volume_->makeDirectory(directory.cluster, name);
}

// The walk has already recorded the parent's cluster and the entry, so no second lookup is needed.
// The current directory is checked before the volume is touched.
DosError ImageDrive::removeDirectory(const DosPath& path) {
  Directory target;
  KV_RETURN_IF_ERROR(openWhole(path, target));
  if (target.isRoot()) {
    return DosError::accessDenied;
  }
  KV_RETURN_IF_ERROR(
      checkNotCurrent(drive_, joinDosComponents(target.components, target.components.size())));
  return volume_->remove(target.parentCluster, target.entry);
}

DosError ImageDrive::rename(const DosPath& from, const DosPath& to) {
  Directory source;
  std::string sourceName;
  KV_RETURN_IF_ERROR(openParent(from, source, sourceName));
  Directory target;
  std::string targetName;
  if (DosError error = openParent(to, target, targetName); error != DosError::none) {
    return error == DosError::fileNotFound ? DosError::pathNotFound : error;
  }
  std::optional<FatEntry> entry;
  KV_RETURN_IF_ERROR(findEntry(source, sourceName, entry));
  if (!entry) {
    return DosError::fileNotFound;
  }
  std::optional<FatEntry> existing;
  KV_RETURN_IF_ERROR(findEntry(target, targetName, existing));
  // Entries are compared by their offset, not by name, to tell a file met under both paths from
  // another file in the way.
  bool sameEntry = existing && existing->offset == entry->offset;
  // Directories are refused even when the new name is their own.
  if (entry->isDirectory() || (existing && !sameEntry)) {
    return DosError::accessDenied;
  }
  if (sameEntry) {
    return DosError::none;  // its own name, already stored so
  }
  return volume_->rename(source.cluster, *entry, target.cluster, targetName);
}

// The result has no leading backslash and spells the components as the path gave them.
DosError ImageDrive::directoryOf(const DosPath& path, std::string& directory) {
  Directory target;
  KV_RETURN_IF_ERROR(openWhole(path, target));
  directory = joinDosComponents(target.components, target.components.size());
  return DosError::none;
}

// Mounts for itself, as no path is walked here. FAT12 and FAT16 have fewer than 65,525 clusters,
// so their counts fit 16 bits.
DosError ImageDrive::figures(DiskFigures& figures) {
  KV_RETURN_IF_ERROR(mount());
  std::uint32_t free = 0;
  KV_RETURN_IF_ERROR(volume_->freeClusters(free));
  const FatLayout& layout = volume_->layout();
  figures.totalClusters = static_cast<std::uint16_t>(layout.clusterCount());
  figures.availableClusters = static_cast<std::uint16_t>(free);
  figures.sectorsPerCluster = static_cast<std::uint16_t>(layout.sectorsPerCluster);
  figures.bytesPerSector = static_cast<std::uint16_t>(layout.bytesPerSector);
  return DosError::none;
}

// More than a question: it can open the image afresh and change the slot's marks.
bool ImageDrive::ready() { return mount() == DosError::none; }

}  // namespace kv

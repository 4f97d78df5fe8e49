/*
 * Opens a FAT volume inside an image file and reads, writes, creates, moves and removes its files
 * in place. Work on an opened volume starts with load, which brings the FAT in step with the
 * image; link then changes the FAT in memory and flushFat writes it out. Volumes of one image in
 * this process share one FatOpenFiles, where an open file is known by its entry's offset, stored
 * name and first cluster. Calls on an open file go through heldEntry, which compares these with
 * the entry and ends the file when they no longer agree.
 */
#include "platform/dosfs/fat_volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <tuple>
#include <utility>

#include "platform/core/host_io.h"
#include "platform/dosfs/fat_format.h"

namespace kv {

using namespace fat;

namespace {

DosTimestamp now() { return dosTimestamp(static_cast<std::int64_t>(std::time(nullptr))); }

// Found by the image's device and inode and the volume's place in it, as two
// drives may hold one image (or two partitions of one). The volumes keep the
// image's inode, so it names no other file meanwhile.
std::shared_ptr<FatOpenFiles> openFilesOfImage(const struct ::stat& image, std::uint64_t base) {
  // Weak pointers let the shared state die with its last volume; the registry alone does not keep
  // it alive.
  static std::map<std::tuple<dev_t, ino_t, std::uint64_t>, std::weak_ptr<FatOpenFiles>> images;
  std::erase_if(images, [](const auto& each) { return each.second.expired(); });
  // A new key gets an empty weak pointer here, whose lock gives null, so the first volume of an
  // image makes the shared state and later ones join it.
  std::weak_ptr<FatOpenFiles>& kept = images[{image.st_dev, image.st_ino, base}];
  std::shared_ptr<FatOpenFiles> files = kept.lock();
  if (!files) {
    files = std::make_shared<FatOpenFiles>();
    kept = files;
  }
  return files;
}

}  // namespace

// Takes over the descriptor, which the destructor closes.
FatVolume::FatVolume(int descriptor, std::uint64_t base, bool writable, const FatLayout& layout,
                     std::shared_ptr<FatOpenFiles> openFiles)
    : descriptor_(descriptor),
      base_(base),
      writable_(writable),
      layout_(layout),
      clusterCount_(layout.clusterCount()),
      openFiles_(std::move(openFiles)) {}

// Writes nothing: entry changes still held back need a commit before the volume goes.
FatVolume::~FatVolume() { ::close(descriptor_); }

bool FatVolume::isFileOf(dev_t device, ino_t inode) const {
  // A path that still names the inode held open shows it is not removed.
  return device_ == device && inode_ == inode;
}

namespace {

// The image file open for writing where the host allows it, else for reading.
FileDescriptor openImage(const std::string& imagePath, bool& writable) {
  writable = true;
  FileDescriptor image(::open(imagePath.c_str(), O_RDWR | O_CLOEXEC));
  // Only a refusal to write is worth a second try. A missing file, for one, comes back as an
  // invalid descriptor with writable still true, so callers check the descriptor first.
  if (!image.valid() && (errno == EACCES || errno == EROFS)) {
    writable = false;
    image = FileDescriptor(::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC));
  }
  return image;
}

// The layout of the volume at its place in the open image, which must hold
// it whole.
std::optional<FatLayout> layoutAt(int image, const struct ::stat& info,
                                  const FatVolumePlace& place) {
  // The boot sector and the FAT's first bytes in one read: the FAT of an
  // early DOS starts right after its one-sector boot sector.
  std::uint8_t first[512 + 3] = {};
  // The size is compared with the offset first, so the subtraction below cannot wrap. A file that
  // ends before these 515 bytes are read holds no volume.
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) < place.offset ||
      ::pread(image, first, sizeof first, static_cast<off_t>(place.offset)) != sizeof first) {
    return std::nullopt;
  }
  std::uint64_t rest = static_cast<std::uint64_t>(info.st_size) - place.offset;
  // A partition said to be longer than the file is cut to what the file has left.
  std::uint64_t room = place.bytes != 0 ? std::min(place.bytes, rest) : rest;
  std::optional<FatLayout> layout = FatLayout::read(first, first + 512, room, place.hardDisk);
  if (layout && rest < layout->bytes()) {
    return std::nullopt;
  }
  return layout;
}

}  // namespace

std::optional<FatLayout> FatVolume::probe(const std::string& imagePath,
                                          const FatVolumePlace& place) {
  bool writable = false;
  FileDescriptor image = openImage(imagePath, writable);
  struct ::stat info {};
  if (!image.valid() || ::fstat(image.get(), &info) != 0) {
    return std::nullopt;
  }
  return layoutAt(image.get(), info, place);
}

DosError FatVolume::open(const std::string& imagePath, std::unique_ptr<FatVolume>& volume,
                         const FatVolumePlace& place, std::uint32_t* changes) {
  bool writable = false;
  FileDescriptor image = openImage(imagePath, writable);
  struct ::stat info {};
  if (!image.valid() || ::fstat(image.get(), &info) != 0) {
    return DosError::notReady;
  }
  std::optional<FatLayout> layout = layoutAt(image.get(), info, place);
  if (!layout) {
    return DosError::notReady;
  }
  // From here the volume owns the descriptor. It is handed out before the FAT is read, so callers
  // must go by the result and not by whether volume is set.
  volume.reset(new FatVolume(image.release(), place.offset, writable, *layout,
                             openFilesOfImage(info, place.offset)));
  volume->device_ = info.st_dev;
  volume->inode_ = info.st_ino;
  volume->changes_ = changes;
  // The image's size was taken just now.
  KV_RETURN_IF_ERROR(volume->readFat());
  // Needs the FAT read above. Damage is no error here: the volume opens, and writable() turns
  // false.
  volume->damaged_ = volume->findDamage();
  return DosError::none;
}

DosError FatVolume::freeClusters(std::uint32_t& count) {
  // Loaded first, so clusters another process took or freed are counted.
  KV_RETURN_IF_ERROR(load());
  count = freeCount_;
  return DosError::none;
}

std::vector<std::shared_ptr<FatFile>> FatVolume::openFilesOf(const FatEntry& current) {
  std::vector<std::shared_ptr<FatFile>> holding;
  settleOpenFiles(current, &holding);
  return holding;
}

void FatVolume::settleOpenFiles(const FatEntry& current,
                                std::vector<std::shared_ptr<FatFile>>* holding) {
  // With the expired ones gone, lock below cannot give null.
  std::erase_if(openFiles_->files, [](const auto& file) { return file.expired(); });
  for (const std::weak_ptr<FatFile>& each : openFiles_->files) {
    std::shared_ptr<FatFile> file = each.lock();
    // An ended file stays ended, even if a matching entry turns up at its old offset.
    if (file->ended_ || file->offset_ != current.offset) {
      continue;
    }
    // A file without clusters may have got some through another program's handle.
    if (file->storedName_ == current.storedName &&
        (file->firstCluster_ == 0 || file->firstCluster_ == current.firstCluster)) {
      file->firstCluster_ = current.firstCluster;
      if (holding != nullptr) {
        holding->push_back(std::move(file));
      }
    } else {
      file->ended_ = true;
    }
  }
}

void FatVolume::endOpenFiles(std::uint64_t offset) {
  for (const std::weak_ptr<FatFile>& each : openFiles_->files) {
    // The list may still hold expired files here, so the pointer is tested. The objects stay with
    // their owners, whose next call learns that the file has ended.
    if (std::shared_ptr<FatFile> file = each.lock(); file && file->offset_ == offset) {
      file->ended_ = true;
    }
  }
}

DosError FatVolume::openFile(std::uint64_t offset, std::shared_ptr<FatFile>& file,
                             bool holdsEntry) {
  KV_RETURN_IF_ERROR(load());
  FatEntry entry;
  // The last argument leaves out the readable name; the stored bytes are enough to know the file
  // by.
  KV_RETURN_IF_ERROR(fileEntry(offset, entry, false));
  settleOpenFiles(entry);  // ends those left from a file that was there before
  file = std::make_shared<FatFile>();
  file->offset_ = offset;
  file->storedName_ = entry.storedName;
  file->firstCluster_ = entry.firstCluster;
  file->holdsEntry_ = holdsEntry;
  // The list holds only a weak pointer: the caller's shared pointer is what keeps the file open.
  openFiles_->files.push_back(file);
  return DosError::none;
}

DosError FatVolume::commit(FatFile& file) {
  // Having nothing to write is success. An ended file is left alone because its slot may belong to
  // another file by now.
  if (!file.holdsEntry_ || file.ended_ || !openFiles_->held.contains(file.offset_)) {
    return DosError::none;
  }
  KV_RETURN_IF_ERROR(load());
  std::uint8_t raw[kEntryBytes];
  // The bytes come with the held changes already laid over them, so writing them back is the
  // commit.
  KV_RETURN_IF_ERROR(readEntry(file.offset_, raw));
  // Read again from an image another process changed, they may have gone.
  if (!openFiles_->held.contains(file.offset_)) {
    return DosError::none;
  }
  return writeAt(file.offset_, raw, sizeof raw);
}

// Expects load to have run. Only a missing entry ends the files at the offset; another error, such
// as a failed read, is passed on and leaves them open.
DosError FatVolume::heldEntry(FatFile& file, FatEntry& entry) {
  if (file.ended_) {
    return kEndedFile;
  }
  DosError error = fileEntry(file.offset_, entry, false);
  if (error == DosError::fileNotFound) {
    endOpenFiles(file.offset_);  // removed by another program
    return kEndedFile;
  }
  if (error != DosError::none) {
    return error;
  }
  settleOpenFiles(entry);
  // Settling may just have ended this very file, hence the second look.
  return file.ended_ ? kEndedFile : DosError::none;
}

DosError FatVolume::entryOf(FatFile& file, FatEntry& entry) {
  KV_RETURN_IF_ERROR(load());
  return heldEntry(file, entry);
}

DosError FatVolume::create(std::uint16_t directory, const std::string& name,
                           std::uint8_t attributes, FatEntry& made,
                           std::shared_ptr<FatFile>* held) {
  KV_RETURN_IF_ERROR(load());
  KV_RETURN_IF_ERROR(writeRefusal());
  std::uint64_t offset = 0;
  KV_RETURN_IF_ERROR(freeSlot(directory, offset, 0));
  std::uint8_t raw[kEntryBytes];
  DosTimestamp stamp = now();
  // The zeros are first cluster and size: an empty file owns no cluster until its first write.
  encodeEntry(raw, fatNameForm(name), static_cast<std::uint8_t>(attributes | kFatArchive), 0, 0,
              stamp);
  if (held == nullptr) {
    KV_RETURN_IF_ERROR(writeAt(offset, raw, sizeof raw));
    return fileEntry(offset, made);
  }
  FatHeldEntry entry;
  entry.made = true;
  // Read before holdBack, for afterwards this process would get the new entry back and not what
  // the image has in the slot.
  KV_RETURN_IF_ERROR(readEntry(offset, entry.image.data()));
  holdBack(offset, raw, entry);
  // Finds the entry although the image does not have it yet, as the held bytes are read in its
  // place.
  KV_RETURN_IF_ERROR(fileEntry(offset, made));
  return openFile(offset, *held, true);
}

DosError FatVolume::makeDirectory(std::uint16_t directory, const std::string& name) {
  KV_RETURN_IF_ERROR(load());
  KV_RETURN_IF_ERROR(writeRefusal());
  std::uint64_t offset = 0;
  // Asks for one spare cluster, since the new directory needs one for its own contents even if the
  // parent has to grow.
  KV_RETURN_IF_ERROR(freeSlot(directory, offset, 1));
  // This only picks a cluster; it counts as used once link marks it below.
  std::vector<std::uint16_t> taken = takeFree(1, 0);
  if (taken.empty()) {
    return DosError::accessDenied;
  }
  std::uint16_t cluster = taken[0];
  DosTimestamp stamp = now();
  // The zeros after the two dot entries matter: a slot starting with 0 ends the directory, where
  // old data would read as entries.
  std::vector<std::uint8_t> contents(layout_.clusterBytes(), 0);
  encodeEntry(contents.data(), fatNameForm("."), kFatDirectory, cluster, 0, stamp);
  // The parent is named by its first cluster, which is 0 for the root.
  encodeEntry(contents.data() + kEntryBytes, fatNameForm(".."), kFatDirectory, directory, 0, stamp);
  KV_RETURN_IF_ERROR(writeAt(clusterOffset(cluster), contents.data(), contents.size()));
  link(cluster, kEndOfChain);
  KV_RETURN_IF_ERROR(flushFat());
  std::uint8_t raw[kEntryBytes];
  encodeEntry(raw, fatNameForm(name), kFatDirectory, cluster, 0, stamp);
  return writeAt(offset, raw, sizeof raw);
}

DosError FatVolume::entryToChange(std::uint16_t directory, const FatEntry& entry, FatEntry& current,
                                  Directory& read, std::size_t& index) {
  KV_RETURN_IF_ERROR(load());
  KV_RETURN_IF_ERROR(writeRefusal());
  // The caller's copy may be out of date, so the entry is read again and current is what the
  // change works on.
  KV_RETURN_IF_ERROR(fileEntry(entry.offset, current));
  KV_RETURN_IF_ERROR(readDirectory(directory, read));
  std::optional<std::size_t> slot = slotOf(read, entry.offset);
  // The entry exists but is not in the directory the caller named.
  if (!slot) {
    return DosError::fileNotFound;
  }
  index = *slot;
  return DosError::none;
}

DosError FatVolume::remove(std::uint16_t directory, const FatEntry& entry) {
  FatEntry current;
  Directory read;
  std::size_t index = 0;
  KV_RETURN_IF_ERROR(entryToChange(directory, entry, current, read, index));
  std::vector<std::uint16_t> clusters;
  // The chain is walked before anything is written, so a broken one fails with the image
  // untouched.
  KV_RETURN_IF_ERROR(chain(current.firstCluster, clusters));
  if (current.isDirectory()) {
    Directory inside;
    KV_RETURN_IF_ERROR(readDirectory(current.firstCluster, inside));
    for (std::size_t i = 0; i < inside.offsets.size(); ++i) {
      const std::uint8_t* raw = inside.bytes.data() + i * kEntryBytes;
      if (raw[0] == 0) {
        break;
      }
      std::string name = decodeName(raw);
      if (isLiveShortEntry(raw) && name != "." && name != "..") {
        return DosError::accessDenied;  // DOS's answer for a directory not empty
      }
    }
  }
  std::vector<std::uint64_t> dropped = longNameOf(read, index);
  // The short entry goes last: stopped before that, the file is still there under its short name.
  dropped.push_back(entry.offset);
  for (std::uint64_t offset : dropped) {
    // One byte marks a slot as deleted; its other 31 stay as they were.
    KV_RETURN_IF_ERROR(writeAt(offset, &kDeleted, 1));
  }
  // Ended before the clusters are freed, so no open file goes on using clusters that another file
  // may take.
  endOpenFiles(entry.offset);
  for (std::uint16_t cluster : clusters) {
    link(cluster, 0);
  }
  return flushFat();
}

DosError FatVolume::rename(std::uint16_t directory, const FatEntry& entry, std::uint16_t target,
                           const std::string& name) {
  FatEntry current;
  Directory read;
  std::size_t index = 0;
  KV_RETURN_IF_ERROR(entryToChange(directory, entry, current, read, index));
  std::vector<std::uint64_t> longName = longNameOf(read, index);
  // The whole entry moves: clusters, size, attributes and every time stamp.
  std::uint8_t raw[kEntryBytes];
  std::memcpy(raw, read.bytes.data() + index * kEntryBytes, kEntryBytes);
  std::array<char, 11> form = fatNameForm(name);
  std::memcpy(raw, form.data(), form.size());
  raw[entryField::kCaseFlags] &=
      static_cast<std::uint8_t>(~kLowerCaseFlags);  // DOS's names are upper case
  // Its open files go with it.
  std::vector<std::shared_ptr<FatFile>> holding = openFilesOf(current);
  // Gives the open files the new offset and the 11 new name bytes. Without both, the next call on
  // them would find a mismatch and end them.
  auto follow = [&holding, &raw](std::uint64_t offset) {
    for (const std::shared_ptr<FatFile>& file : holding) {
      file->offset_ = offset;
      std::copy(raw, raw + file->storedName_.size(), file->storedName_.begin());
    }
  };
  if (directory == target) {
    // The long name goes first, so wherever a process stops the entry is sound.
    for (std::uint64_t offset : longName) {
      KV_RETURN_IF_ERROR(writeAt(offset, &kDeleted, 1));
    }
    KV_RETURN_IF_ERROR(writeAt(entry.offset, raw, sizeof raw));
    follow(entry.offset);
    return DosError::none;
  }
  std::uint64_t offset = 0;
  // Sought before anything is changed, so a full target leaves the old entry as it was.
  KV_RETURN_IF_ERROR(freeSlot(target, offset, 0));
  KV_RETURN_IF_ERROR(writeAt(offset, raw, sizeof raw));
  follow(offset);
  // Only then does the old entry go, its clusters kept: a process stopped in
  // between leaves two entries sharing them, which a check mends to one file.
  longName.push_back(entry.offset);
  for (std::uint64_t dropped : longName) {
    KV_RETURN_IF_ERROR(writeAt(dropped, &kDeleted, 1));
  }
  return DosError::none;
}

DosError FatVolume::setAttributes(std::uint64_t offset, std::uint8_t attributes) {
  KV_RETURN_IF_ERROR(load());
  FatEntry entry;
  KV_RETURN_IF_ERROR(fileEntry(offset, entry));
  // The directory and label bits come from the entry, the rest from the caller: asking 0x01 for a
  // directory at 0x10 gives 0x11, and asking 0x10 for a file at 0x20 gives 0.
  entry.attributes = static_cast<std::uint8_t>((entry.attributes & (kFatDirectory | kFatVolume)) |
                                               (attributes & ~(kFatDirectory | kFatVolume)));
  return storeEntry(entry);
}

DosError FatVolume::setStamp(FatFile& file, DosTimestamp stamp) {
  KV_RETURN_IF_ERROR(load());
  KV_RETURN_IF_ERROR(writeRefusal());
  FatEntry entry;
  KV_RETURN_IF_ERROR(heldEntry(file, entry));
  entry.time = stamp.time;
  entry.date = stamp.date;
  // For a file that holds its entry, the new stamp may wait for commit.
  return storeEntry(entry, file.holdsEntry_);
}

DosError FatVolume::read(FatFile& file, std::uint64_t position, void* buffer, unsigned count,
                         unsigned& done) {
  done = 0;
  KV_RETURN_IF_ERROR(load());
  FatEntry entry;
  KV_RETURN_IF_ERROR(heldEntry(file, entry));
  // Reading at or past the end succeeds with done at 0.
  if (position >= entry.size || count == 0) {
    return DosError::none;
  }
  std::vector<std::uint16_t> clusters;
  KV_RETURN_IF_ERROR(chain(entry.firstCluster, clusters));
  // Cut at the end of the file: 512 bytes asked at 900 of a 1000-byte file give 100.
  auto length = static_cast<unsigned>(std::min<std::uint64_t>(count, entry.size - position));
  KV_RETURN_IF_ERROR(
      transfer(clusters, position, static_cast<std::uint8_t*>(buffer), length, false));
  done = length;
  return DosError::none;
}

DosError FatVolume::grow(FatEntry& entry, std::vector<std::uint16_t>& clusters,
                         std::uint64_t size) {
  std::uint64_t clusterBytes = layout_.clusterBytes();
  // Rounds up: with 512-byte clusters, 1025 bytes need 3 and 0 bytes need none. A chain that is
  // already longer is left as it is.
  std::size_t needed = static_cast<std::size_t>((size + clusterBytes - 1) / clusterBytes);
  if (needed <= clusters.size()) {
    return DosError::none;
  }
  // Searching on from the last cluster helps keep the file in one run.
  std::uint16_t after = clusters.empty() ? 0 : clusters.back();
  std::vector<std::uint16_t> added =
      takeFree(static_cast<std::uint32_t>(needed - clusters.size()), after);
  // Nothing is linked yet, so a disk too full leaves the FAT unchanged.
  if (added.size() < needed - clusters.size()) {
    return DosError::diskFull;
  }
  for (std::size_t i = 0; i < added.size(); ++i) {
    link(added[i], i + 1 < added.size() ? added[i + 1] : kEndOfChain);
  }
  // The first cluster is set only in the caller's entry, which the caller must store after
  // flushFat.
  if (clusters.empty()) {
    entry.firstCluster = added[0];
  } else {
    link(clusters.back(), added[0]);
  }
  clusters.insert(clusters.end(), added.begin(), added.end());
  return DosError::none;
}

DosError FatVolume::write(FatFile& file, std::uint64_t position, const void* buffer, unsigned count,
                          unsigned& done) {
  done = 0;
  KV_RETURN_IF_ERROR(load());
  KV_RETURN_IF_ERROR(writeRefusal());
  FatEntry entry;
  KV_RETURN_IF_ERROR(heldEntry(file, entry));
  std::vector<std::uint16_t> clusters;
  KV_RETURN_IF_ERROR(chain(entry.firstCluster, clusters));
  // The room there is: the file's own clusters and the free ones.
  std::uint64_t clusterBytes = layout_.clusterBytes();
  // Also capped by the 32-bit size field. With 2 own clusters and 1 free, of 512 bytes, the limit
  // is 1536: 1000 bytes written at 1000 are cut to 536 and the call ends with disk full.
  std::uint64_t limit =
      std::min<std::uint64_t>((clusters.size() + freeCount_) * clusterBytes, 0xFFFFFFFFu);
  std::uint64_t room = position < limit ? std::min<std::uint64_t>(count, limit - position) : 0;
  if (room == 0) {
    // A write of no bytes succeeds and does not change the file's size; cutting is left to resize.
    return count == 0 ? DosError::none : DosError::diskFull;
  }
  std::uint64_t end = position + room;
  KV_RETURN_IF_ERROR(grow(entry, clusters, std::max<std::uint64_t>(end, entry.size)));
  // Data first, into clusters no entry reaches yet; then the FAT; then the entry.
  if (position > entry.size) {
    KV_RETURN_IF_ERROR(zero(clusters, entry.size, position));
  }
  // transfer takes one pointer for both directions, and here the buffer is its source.
  auto* bytes = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(buffer));
  KV_RETURN_IF_ERROR(transfer(clusters, position, bytes, static_cast<std::size_t>(room), true));
  KV_RETURN_IF_ERROR(flushFat());
  DosTimestamp stamp = now();
  // Writing inside the file keeps its size; only an end beyond it moves the size.
  entry.size = static_cast<std::uint32_t>(std::max<std::uint64_t>(entry.size, end));
  entry.time = stamp.time;
  entry.date = stamp.date;
  entry.attributes |= kFatArchive;
  KV_RETURN_IF_ERROR(storeEntry(entry, file.holdsEntry_));
  done = static_cast<unsigned>(room);
  return room < count ? DosError::diskFull : DosError::none;
}

DosError FatVolume::resize(FatFile& file, std::uint64_t size) {
  KV_RETURN_IF_ERROR(load());
  KV_RETURN_IF_ERROR(writeRefusal());
  FatEntry entry;
  KV_RETURN_IF_ERROR(heldEntry(file, entry));
  std::vector<std::uint16_t> clusters;
  KV_RETURN_IF_ERROR(chain(entry.firstCluster, clusters));
  // The size field of an entry has 32 bits.
  if (size > 0xFFFFFFFFu) {
    return DosError::diskFull;
  }
  DosTimestamp stamp = now();
  std::uint64_t clusterBytes = layout_.clusterBytes();
  if (size < entry.size) {
    // The entry is cut first: a chain longer than its file is what a check repairs.
    std::size_t kept = static_cast<std::size_t>((size + clusterBytes - 1) / clusterBytes);
    entry.size = static_cast<std::uint32_t>(size);
    // An entry cut to nothing must name no cluster, as its whole chain is freed below.
    entry.firstCluster = kept == 0 ? 0 : entry.firstCluster;
    entry.time = stamp.time;
    entry.date = stamp.date;
    entry.attributes |= kFatArchive;
    // Stored without leave to hold it back, even for a file that holds its entry: the image's
    // entry must not go on claiming clusters that are freed next.
    KV_RETURN_IF_ERROR(storeEntry(entry));
    // With nothing kept there is no last cluster to mark, and kept - 1 would wrap.
    if (kept > 0 && kept <= clusters.size()) {
      link(clusters[kept - 1], kEndOfChain);
    }
    for (std::size_t i = kept; i < clusters.size(); ++i) {
      link(clusters[i], 0);
    }
    return flushFat();
  }
  if (size == entry.size) {
    return DosError::none;
  }
  KV_RETURN_IF_ERROR(grow(entry, clusters, size));
  // Starts at the old size, so the unused tail of the old last cluster is cleared too; entry.size
  // may change only after this.
  KV_RETURN_IF_ERROR(zero(clusters, entry.size, size));
  KV_RETURN_IF_ERROR(flushFat());
  entry.size = static_cast<std::uint32_t>(size);
  entry.time = stamp.time;
  entry.date = stamp.date;
  entry.attributes |= kFatArchive;
  return storeEntry(entry, file.holdsEntry_);
}

}  // namespace kv

/*
 * Reads and changes the FAT12 file system inside an image file. A layout taken from the boot
 * sector turns clusters and directory slots into byte offsets, and an open volume's transfers pass
 * through one bounds-checked pair of routines. An operation first loads the FAT, looks up its
 * entry, changes the FAT in memory and then flushes it to each copy on the image. When something
 * grows, data goes out before the FAT and the FAT before the entry; on removal the entry goes
 * first. Open files are known by entry offset, stored name and first cluster, in a list shared by
 * the volumes of one image.
 */
#include "platform/dosfs/fat12_volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

#include "platform/dosfs/diskette_kinds.h"
#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/dos_names.h"

namespace kv {

namespace {

constexpr std::uint32_t kEntryBytes = 32;
// Clusters are numbered from 2, so the highest possible number is 4085 (0xFF5), which stays below
// the bad-cluster mark 0xFF7 and the end marks.
constexpr std::uint32_t kMaxFat12Clusters = 4084;
constexpr std::uint64_t kMaxFatBytes = 64 * 1024;  // many times what 4084 clusters need
constexpr std::uint16_t kEndOfChain = 0xFFF;
// A chain walk stops at this value or above. Free (0) and bad (0xFF7) lie below it, so the walk
// meets them as ordinary numbers and the range check turns them away.
constexpr std::uint16_t kFirstEndMark = 0xFF8;
constexpr std::uint8_t kDeleted = 0xE5;
constexpr std::uint8_t kLongName = 0x0F;
// Later systems' marks for a name part shown in lower case.
constexpr std::uint8_t kLowerCaseFlags = 0x18;
// The largest buffer of zeros that zero() allocates, however long the gap it fills.
constexpr std::size_t kTransferChunk = 64 * 1024;

// Put together byte by byte, so the result depends neither on the host's byte order nor on the
// alignment of p.
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
void put16(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}
// The low half goes first; put16 casts away whatever lies above 16 bits, so value needs no mask.
void put32(std::uint8_t* p, std::uint32_t value) {
  put16(p, value);
  put16(p + 2, value >> 16);
}

// Zero is ruled out by itself, because 0 & (0 - 1) is 0 too and would pass; the figures tested
// here serve as divisors later.
bool isPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

DosTimestamp now() { return dosTimestamp(static_cast<std::int64_t>(std::time(nullptr))); }

// The checksum of a short name that its long-name entries carry.
std::uint8_t shortNameChecksum(const std::uint8_t* name) {
  // Each step rotates the 8-bit sum right by one and adds the next byte. For a name starting "A "
  // the sum is 0x41, then 0x80 + 0x20 + 0x20 = 0xC0. All 11 bytes count, the padding blanks too.
  std::uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) {
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[i]);
  }
  return sum;
}

std::string decodeName(const std::uint8_t* raw) {
  auto part = [raw](int from, int width) {
    std::string text(reinterpret_cast<const char*>(raw) + from, width);
    // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  std::string base = part(0, 8);
  if (!base.empty() && static_cast<std::uint8_t>(base[0]) == 0x05) {
    base[0] = static_cast<char>(kDeleted);  // a name starting with E5h is kept as 05h
  }
  std::string extension = part(8, 3);
  // The dot is not stored on the disk: "README  TXT" becomes README.TXT, and a blank extension
  // leaves no trailing dot.
  return extension.empty() ? base : base + "." + extension;
}

std::string upperCase(std::string text) {
  for (char& c : text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes from 0x80 up would be where char is signed.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// Also false for the end mark 0, so callers that must stop at the end of the directory test for
// that byte themselves.
bool isLiveShortEntry(const std::uint8_t* raw) {
  return raw[0] != 0 && raw[0] != kDeleted && raw[11] != kLongName;
}

// A short name as DOS wrote one: no blank first character, no control
// characters, none of the characters a name may not hold.
bool isSoundShortName(const std::uint8_t* raw) {
  if (raw[0] == ' ') {
    return false;
  }
  for (int i = 0; i < 11; ++i) {
    bool control = raw[i] < 0x20 && !(i == 0 && raw[i] == 0x05);
    // The control test has to stay in front: strchr given a 0 byte would find the string's own
    // terminator. Blanks after the first character pass, as they are the padding.
    if (control || raw[i] == 0x7F || std::strchr("\"*+,./:;<=>?[\\]|", raw[i]) != nullptr) {
      return false;
    }
  }
  return true;
}

// Keeps the 11 raw name bytes beside the readable name, since open files are matched on the bytes.
// The offset in the image serves as the entry's identity for later calls.
Fat12Entry decodeEntry(const std::uint8_t* raw, std::uint64_t offset) {
  Fat12Entry entry;
  entry.name = decodeName(raw);
  std::copy(raw, raw + entry.storedName.size(), entry.storedName.begin());
  entry.attributes = raw[11];
  entry.time = get16(raw + 22);
  entry.date = get16(raw + 24);
  entry.firstCluster = get16(raw + 26);
  entry.size = get32(raw + 28);
  entry.offset = offset;
  return entry;
}

void encodeEntry(std::uint8_t* raw, const std::array<char, 11>& name, std::uint8_t attributes,
                 std::uint16_t firstCluster, std::uint32_t size, DosTimestamp stamp) {
  // Clears the bytes that get no value here, 12 to 21, so a reused buffer leaks nothing into a new
  // entry.
  std::memset(raw, 0, kEntryBytes);
  std::memcpy(raw, name.data(), name.size());
  raw[11] = attributes;
  put16(raw + 22, stamp.time);
  put16(raw + 24, stamp.date);
  put16(raw + 26, firstCluster);
  put32(raw + 28, size);
}

// The name as stored: a first byte that reads as the deleted mark is kept as 0x05.
std::array<char, 11> fatNameForm(const std::string& name) {
  // The reverse of what decodeName does with 0x05; without it a name starting with E5h would
  // vanish from listings as deleted.
  std::array<char, 11> form = entryForm(name);
  if (static_cast<std::uint8_t>(form[0]) == kDeleted) {
    form[0] = 0x05;
  }
  return form;
}

}  // namespace

// The files this process holds open on one image.
struct Fat12OpenFiles {
  // Weak, so the list never keeps a file open; a file leaves when its last holder drops it, and
  // openFilesOf sweeps out the dead pointers.
  std::vector<std::weak_ptr<Fat12File>> files;
};

namespace {

// Found by the image's device and inode, as two drives may hold one image.
// The volumes keep the image's inode, so it names no other file meanwhile.
std::shared_ptr<Fat12OpenFiles> openFilesOfImage(const struct ::stat& image) {
  // One map for the process, holding weak pointers: a list lives as long as some volume holds it.
  // Expired ones are erased first, so an inode number used again for a new image starts with an
  // empty list.
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<Fat12OpenFiles>> images;
  std::erase_if(images, [](const auto& each) { return each.second.expired(); });
  std::weak_ptr<Fat12OpenFiles>& kept = images[{image.st_dev, image.st_ino}];
  std::shared_ptr<Fat12OpenFiles> files = kept.lock();
  if (!files) {
    files = std::make_shared<Fat12OpenFiles>();
    kept = files;
  }
  return files;
}

}  // namespace

// --- Layout ---------------------------------------------------------------

Fat12Layout Fat12Layout::standard(DisketteKind kind) {
  const DisketteKindFigures& figures = disketteKindFigures(kind);
  Fat12Layout layout;
  // reservedSectors, fatCount and heads are not set here and keep the values a new Fat12Layout
  // starts with.
  layout.bytesPerSector = kBytesPerSector;
  layout.sectorsPerCluster = figures.sectorsPerCluster;
  layout.rootEntries = figures.rootEntries;
  layout.totalSectors = figures.totalSectors;
  layout.sectorsPerFat = figures.sectorsPerFat;
  layout.media = figures.media;
  layout.sectorsPerTrack = figures.sectorsPerTrack;
  return layout;
}

std::uint32_t Fat12Layout::clusterCount() const {
  // The subtraction is unsigned, so the data area must start before the last sector; read() checks
  // that before it calls this. With 2880 sectors, 33 of them before the data, and one sector per
  // cluster, the result is 2847. A remainder too small for a cluster is dropped.
  std::uint64_t dataSectors = std::uint64_t{totalSectors} - dataOffset() / bytesPerSector;
  return static_cast<std::uint32_t>(dataSectors / sectorsPerCluster);
}

// Takes the first kind in table order whose size holds this volume, so odd sizes get the kind they
// fit into. Anything larger than the whole table, such as a hard disk, answers k1440.
DisketteKind Fat12Layout::kind() const {
  for (const DisketteKindFigures& figures : kDisketteKinds) {
    if (bytes() <= std::uint64_t{figures.totalSectors} * kBytesPerSector) {
      return figures.kind;
    }
  }
  return DisketteKind::k1440;
}

// Works on bytes already read and touches no file. boot must hold the first sector and fat the
// three bytes after its 512; nullopt means the image is not taken for a FAT12 volume.
std::optional<Fat12Layout> Fat12Layout::read(const std::uint8_t* boot, const std::uint8_t* fat,
                                             std::uint64_t imageSize) {
  Fat12Layout layout;
  layout.bytesPerSector = get16(boot + 11);
  layout.sectorsPerCluster = boot[13];
  layout.reservedSectors = get16(boot + 14);
  layout.fatCount = boot[16];
  layout.rootEntries = get16(boot + 17);
  // The 16-bit field is 0 when the number of sectors is kept in the 32-bit field instead.
  layout.totalSectors = get16(boot + 19) != 0 ? get16(boot + 19) : get32(boot + 32);
  layout.media = boot[21];
  layout.sectorsPerFat = get16(boot + 22);
  layout.sectorsPerTrack = get16(boot + 24);
  layout.heads = get16(boot + 26);
  bool startsWithJump = boot[0] == 0xEB || boot[0] == 0xE9;
  // The order of the tests matters: the sector size is known to be nonzero before the last one
  // divides by it.
  bool sound = startsWithJump && layout.bytesPerSector >= 512 && layout.bytesPerSector <= 4096 &&
               isPowerOfTwo(layout.bytesPerSector) && isPowerOfTwo(layout.sectorsPerCluster) &&
               layout.reservedSectors >= 1 && layout.fatCount >= 1 && layout.fatCount <= 4 &&
               layout.rootEntries > 0 && layout.sectorsPerFat > 0 && layout.totalSectors > 0 &&
               layout.dataOffset() / layout.bytesPerSector < layout.totalSectors;
  // A sector size in its place says a parameter block is there; one whose
  // figures disagree is no diskette, whatever the image's size.
  bool hasParameterBlock = layout.bytesPerSector >= 512 && layout.bytesPerSector <= 4096 &&
                           isPowerOfTwo(layout.bytesPerSector);
  // Stops here rather than trying the kinds by size below, which is meant for boot sectors without
  // any parameter block.
  if (!sound && hasParameterBlock) {
    return std::nullopt;
  }
  if (!sound) {
    // An early DOS wrote no parameter block: the size and the FAT's media byte tell the kind.
    std::optional<Fat12Layout> early;
    // Size, media byte and the two 0xFF bytes must all agree, because without a parameter block
    // nothing else identifies the format.
    for (const DisketteKindFigures& figures : kDisketteKinds) {
      Fat12Layout standard = Fat12Layout::standard(figures.kind);
      if (startsWithJump && imageSize == standard.bytes() && fat[0] == standard.media &&
          fat[1] == 0xFF && fat[2] == 0xFF) {
        early = standard;
      }
    }
    return early;
  }
  // Safe to compute only now: clusterCount divides by sectorsPerCluster, which the checks above
  // have shown to be a power of two and so nonzero.
  std::uint32_t clusters = layout.clusterCount();
  std::uint64_t fatBytes = std::uint64_t{layout.sectorsPerFat} * layout.bytesPerSector;
  // A FAT12 entry takes a byte and a half. 2847 clusters need 2849 * 3 = 8547 half bytes: 9
  // sectors of 512 give 9216 and pass, 8 give 8192 and fail. This also keeps the two-byte reads in
  // next() and link() inside the table for each cluster in range.
  if (clusters == 0 || clusters > kMaxFat12Clusters || fatBytes * 2 < (clusters + 2) * 3ull ||
      fatBytes > kMaxFatBytes || layout.bytes() > imageSize) {
    return std::nullopt;
  }
  return layout;
}

// --- Opening and formatting ---------------------------------------------------

Fat12Volume::Fat12Volume(int descriptor, bool writable, const Fat12Layout& layout,
                         std::shared_ptr<Fat12OpenFiles> openFiles)
    : descriptor_(descriptor),
      writable_(writable),
      layout_(layout),
      openFiles_(std::move(openFiles)) {}

// The volume owns the descriptor handed to its constructor and closes it here.
Fat12Volume::~Fat12Volume() { ::close(descriptor_); }

// Tells whether a path still leads to the image held open. An image deleted on the host keeps its
// inode while open, so a link count of 0 counts as gone.
bool Fat12Volume::isFileOf(const struct ::stat& pathStatus) const {
  struct ::stat info {};
  return ::fstat(descriptor_, &info) == 0 && info.st_nlink > 0 &&
         info.st_dev == pathStatus.st_dev && info.st_ino == pathStatus.st_ino;
}

// Tries for write access and falls back to reading when the host forbids writing. A volume found
// damaged still opens, so its files can be read, and writeRefusal then turns changes away.
DosError Fat12Volume::open(const std::string& imagePath, std::unique_ptr<Fat12Volume>& volume) {
  bool writable = true;
  int descriptor = ::open(imagePath.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0 && (errno == EACCES || errno == EROFS)) {
    writable = false;
    descriptor = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (descriptor < 0) {
    return DosError::notReady;
  }
  struct ::stat info {};
  std::uint8_t first[512] = {};
  // Only a regular file with a full first sector is considered; a directory, a device or a shorter
  // file answers notReady.
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
      ::pread(descriptor, first, 512, 0) != 512) {
    ::close(descriptor);
    return DosError::notReady;
  }
  // The FAT of an early DOS starts right after its one-sector boot sector.
  std::uint8_t fatStart[3] = {};
  if (::pread(descriptor, fatStart, 3, 512) != 3) {
    ::close(descriptor);
    return DosError::notReady;
  }
  auto layout = Fat12Layout::read(first, fatStart, static_cast<std::uint64_t>(info.st_size));
  if (!layout) {
    ::close(descriptor);
    return DosError::notReady;
  }
  // From here on the volume owns the descriptor, so the error return below does not close it.
  volume.reset(new Fat12Volume(descriptor, writable, *layout, openFilesOfImage(info)));
  if (DosError error = volume->load(); error != DosError::none) {
    return error;
  }
  // Needs the FAT that load() has just read, and walks the whole directory tree once; the result
  // is kept for the life of the volume.
  volume->damaged_ = volume->findDamage();
  return DosError::none;
}

// Builds the empty diskette in memory, writes it to a temporary file and gives that its final name
// last. False on any host error, and also when imagePath exists already.
bool Fat12Volume::format(const std::string& imagePath, DisketteKind kind) {
  Fat12Layout layout = Fat12Layout::standard(kind);
  std::vector<std::uint8_t> image(layout.bytes(), 0);
  std::uint8_t* boot = image.data();
  const std::uint8_t jump[] = {0xEB, 0x3C, 0x90};
  std::memcpy(boot, jump, sizeof jump);
  std::memcpy(boot + 3, "KVMENU  ", 8);
  put16(boot + 11, layout.bytesPerSector);
  boot[13] = static_cast<std::uint8_t>(layout.sectorsPerCluster);
  put16(boot + 14, layout.reservedSectors);
  boot[16] = static_cast<std::uint8_t>(layout.fatCount);
  put16(boot + 17, layout.rootEntries);
  // The 32-bit count at offset 32 stays 0, so read() takes the number of sectors from here.
  put16(boot + 19, layout.totalSectors);
  boot[21] = layout.media;
  put16(boot + 22, layout.sectorsPerFat);
  put16(boot + 24, layout.sectorsPerTrack);
  put16(boot + 26, layout.heads);
  boot[38] = 0x29;  // the extended parameter block follows
  // The time serves as the volume's serial number, so that diskettes formatted at different
  // seconds differ.
  put32(boot + 39, static_cast<std::uint32_t>(std::time(nullptr)));
  std::memcpy(boot + 43, "NO NAME    ", 11);
  std::memcpy(boot + 54, "FAT12   ", 8);
  // The boot code of a diskette that holds no system: halt.
  const std::uint8_t halt[] = {0xFA, 0xF4, 0xEB, 0xFD};
  // The jump at the start leads here: its two bytes plus 0x3C, that is 60, give offset 62.
  std::memcpy(boot + 62, halt, sizeof halt);
  boot[510] = 0x55;
  boot[511] = 0xAA;
  // The media byte and two 0xFF bytes fill the entries of clusters 0 and 1, which is why data
  // clusters start at 2. The other entries stay 0, that is free.
  for (std::uint32_t copy = 0; copy < layout.fatCount; ++copy) {
    std::uint8_t* fat = image.data() + layout.fatOffset() +
                        std::uint64_t{copy} * layout.sectorsPerFat * layout.bytesPerSector;
    fat[0] = layout.media;
    fat[1] = 0xFF;
    fat[2] = 0xFF;
  }
  // Written beside its place and linked in whole, so no half image is ever a diskette.
  std::size_t slash = imagePath.rfind('/');
  std::string directory = slash == std::string::npos ? "." : imagePath.substr(0, slash);
  std::string partial = directory + "/.kvformat.XXXXXX";
  // Made in the image's own directory because link() cannot cross file systems. mkstemp writes the
  // name it chose into partial.
  int descriptor = ::mkstemp(partial.data());
  if (descriptor < 0) {
    return false;
  }
  bool written = true;
  // A short write goes on from where it stopped, and an interrupted one is tried again; a result
  // of 0 or any other error ends the loop as a failure.
  for (std::size_t done = 0; written && done < image.size();) {
    ssize_t result = ::write(descriptor, image.data() + done, image.size() - done);
    written = result > 0 || (result < 0 && errno == EINTR);
    done += result > 0 ? static_cast<std::size_t>(result) : 0;
  }
  // The mask can only be read by setting it, so it is set to 0 and put straight back.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // mkstemp makes the file private to its owner; this gives it the rights of an ordinary new file,
  // for instance 0644 with a mask of 022. The data is synced before the file gets its name.
  written = written && ::fchmod(descriptor, 0666 & ~mask) == 0 && ::fsync(descriptor) == 0;
  ::close(descriptor);
  // link() fails when the target exists, where rename() would replace it, so an image already
  // there is never overwritten. The temporary name is removed in either case.
  bool linked = written && ::link(partial.c_str(), imagePath.c_str()) == 0;
  ::unlink(partial.c_str());
  return linked;
}

// Damage is tested first, so a damaged image answers writeProtect even when the host file is
// read-only as well.
DosError Fat12Volume::writeRefusal() const {
  if (damaged_) {
    return DosError::writeProtect;
  }
  return writable_ ? DosError::none : DosError::accessDenied;
}

// --- Sectors and the FAT ----------------------------------------------------------

DosError Fat12Volume::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  // The bound is the size the layout gives, not that of the host file, so bytes appended behind
  // the file system are out of reach.
  if (offset + count > layout_.bytes()) {
    return kDamagedImage;
  }
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  // pread may deliver less than asked for, so the loop goes on from the bytes it has; an
  // interrupted call is simply repeated.
  for (std::size_t done = 0; done < count;) {
    ssize_t result =
        ::pread(descriptor_, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (result < 0 && errno == EINTR) {
      continue;
    }
    if (result <= 0) {
      return DosError::notReady;  // the image shrank on the host
    }
    done += static_cast<std::size_t>(result);
  }
  return DosError::none;
}

// The gate for changes to an open volume: data, FAT sectors and entries pass through here. It
// refuses a bad range first and a protected image next, and after a full write brings the kept
// directories up to date.
DosError Fat12Volume::writeAt(std::uint64_t offset, const void* buffer, std::size_t count) const {
  // Never past the file system's last sector, nor into the boot sector.
  if (offset < layout_.fatOffset() || offset + count > layout_.bytes()) {
    return kDamagedImage;
  }
  if (DosError error = writeRefusal(); error != DosError::none) {
    return error;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  for (std::size_t done = 0; done < count;) {
    ssize_t result =
        ::pwrite(descriptor_, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (result < 0 && errno == EINTR) {
      continue;
    }
    if (result <= 0) {
      // Part of the data may have been written, so the next load() reads the image again instead
      // of trusting memory.
      current_ = false;  // what is kept may be ahead of the image now
      return DosError::accessDenied;
    }
    done += static_cast<std::size_t>(result);
  }
  // Raising the shared counter tells other volumes that use it to read again. Taking the new value
  // as seen keeps this volume from mistaking its own write for a foreign one.
  if (keeping()) {
    followWrite(offset, bytes, count);
    seenChanges_ = ++*changes_;
  }
  return DosError::none;
}

// Patches the kept directory copies with the bytes just written. The FAT needs no such care, since
// link() changes the copy in memory before flushFat writes it.
void Fat12Volume::followWrite(std::uint64_t offset, const std::uint8_t* bytes,
                              std::size_t count) const {
  // Copies the overlap of the written range and a kept range. With 100 bytes written at 1000 and a
  // piece kept from 1024, start is 1024 and end 1100, so 76 bytes go from bytes + 24 to the start
  // of the piece.
  auto copyInto = [&](std::uint8_t* kept, std::uint64_t from, std::uint64_t length) {
    std::uint64_t start = std::max(offset, from);
    std::uint64_t end = std::min(offset + count, from + length);
    if (start < end) {
      std::memcpy(kept + (start - from), bytes + (start - offset), end - start);
    }
  };
  for (auto& [first, directory] : directories_) {
    // The root is one unbroken area. Other directories may be scattered over the disk, so the loop
    // below checks them cluster by cluster.
    if (first == kRootDirectory) {
      copyInto(directory.bytes.data(), layout_.rootOffset(), directory.bytes.size());
      continue;
    }
    std::uint32_t clusterBytes = layout_.clusterBytes();
    for (std::size_t i = 0; i < directory.clusters.size(); ++i) {
      copyInto(directory.bytes.data() + i * clusterBytes, clusterOffset(directory.clusters[i]),
               clusterBytes);
    }
  }
}

// The counter belongs to the caller and must outlive its use here. Passing the same pointer again
// keeps what was read; a different one forces the next load() to start afresh.
void Fat12Volume::keepWhileHeld(std::uint32_t* changes) {
  if (changes != changes_) {
    changes_ = changes;
    current_ = false;
  }
}

// Brings the FAT in memory level with the image. If nothing has changed since the last load by the
// counter's account, the copy is used as it is; otherwise the kept directories go and the table is
// read again. The operations on files and directories call it before they rely on fat_.
DosError Fat12Volume::load() {
  if (current_ && keeping() && *changes_ == seenChanges_) {
    return DosError::none;
  }
  current_ = false;
  directories_.clear();
  struct ::stat info {};
  // The image may have been cut short on the host since it was opened.
  if (::fstat(descriptor_, &info) != 0 ||
      static_cast<std::uint64_t>(info.st_size) < layout_.bytes()) {
    return DosError::notReady;
  }
  fat_.resize(std::uint64_t{layout_.sectorsPerFat} * layout_.bytesPerSector);
  // Links that never reached the image are forgotten together with the old table.
  dirtyFrom_ = dirtyTo_ = 0;
  if (DosError error = readAt(layout_.fatOffset(), fat_.data(), fat_.size());
      error != DosError::none) {
    return error;
  }
  // Counted in full once per read; link() then adjusts the figure as clusters are taken and freed.
  freeCount_ = countFree();
  // Marked as current only after the whole read succeeded, so a failed load is never reused.
  if (keeping()) {
    seenChanges_ = *changes_;
    current_ = true;
  }
  return DosError::none;
}

// Writes the changed part of the FAT, rounded out to whole sectors, to each copy. After an error
// the range stays marked as changed.
DosError Fat12Volume::flushFat() {
  if (dirtyTo_ <= dirtyFrom_) {
    return DosError::none;
  }
  std::size_t sector = layout_.bytesPerSector;
  // Entries can straddle two sectors: that of cluster 341 sits in bytes 511 and 512. With 512-byte
  // sectors its range 511 to 513 is rounded to 0 to 1024.
  std::size_t from = dirtyFrom_ / sector * sector;
  std::size_t to = std::min(fat_.size(), (dirtyTo_ + sector - 1) / sector * sector);
  for (std::uint32_t copy = 0; copy < layout_.fatCount; ++copy) {
    std::uint64_t base = layout_.fatOffset() + std::uint64_t{copy} * fat_.size();
    if (DosError error = writeAt(base + from, fat_.data() + from, to - from);
        error != DosError::none) {
      return error;
    }
  }
  dirtyFrom_ = dirtyTo_ = 0;
  return DosError::none;
}

// Two entries share three bytes. Cluster 4 is the low 12 bits of the pair at byte 6, cluster 5 the
// high 12 bits of the pair at byte 7. No bounds are checked here, so the caller must have the
// cluster tested with inRange.
std::uint16_t Fat12Volume::next(std::uint16_t cluster) const {
  std::size_t at = cluster + cluster / 2;
  std::uint16_t pair = get16(fat_.data() + at);
  return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

// Changes one FAT entry in memory: 0 frees the cluster, another value is its successor or an end
// mark. Nothing reaches the image until flushFat.
void Fat12Volume::link(std::uint16_t cluster, std::uint16_t value) {
  std::uint16_t before = next(cluster);
  // Only a change between free and used moves the count; pointing a used cluster elsewhere leaves
  // it alone.
  freeCount_ += (before != 0 && value == 0) ? 1 : 0;
  freeCount_ -= (before == 0 && value != 0) ? 1 : 0;
  // A kept directory whose chain changes is read again.
  std::erase_if(directories_, [cluster](const auto& each) {
    const std::vector<std::uint16_t>& clusters = each.second.clusters;
    return std::find(clusters.begin(), clusters.end(), cluster) != clusters.end();
  });
  std::size_t at = cluster + cluster / 2;
  std::uint16_t pair = get16(fat_.data() + at);
  // The four bits that belong to the neighbouring entry are kept. For cluster 5 those are the low
  // bits, the top of cluster 4's entry, and 0xFFF is stored as 0xFFF0 beside them.
  pair = (cluster & 1) != 0 ? static_cast<std::uint16_t>((pair & 0x000F) | (value << 4))
                            : static_cast<std::uint16_t>((pair & 0xF000) | (value & 0xFFF));
  put16(fat_.data() + at, pair);
  // An empty range has to be set rather than widened, or its start at 0 would drag in every sector
  // from the beginning of the FAT.
  if (dirtyTo_ <= dirtyFrom_) {
    dirtyFrom_ = at;
    dirtyTo_ = at + 2;
  } else {
    dirtyFrom_ = std::min(dirtyFrom_, at);
    dirtyTo_ = std::max(dirtyTo_, at + 2);
  }
}

// The disk's clusters run from 2 to clusterCount() + 1: with 2847 of them the last is 2848.
bool Fat12Volume::inRange(std::uint32_t cluster) const {
  return cluster >= 2 && cluster < layout_.clusterCount() + 2;
}

// Lists a file's clusters in order, without the end mark. A first cluster of 0 means an empty file
// and gives an empty list. On an error the list holds the part walked so far.
DosError Fat12Volume::chain(std::uint16_t first, std::vector<std::uint16_t>& clusters) const {
  clusters.clear();
  if (first == 0) {
    return DosError::none;
  }
  std::uint32_t limit = layout_.clusterCount();
  for (std::uint16_t cluster = first; cluster < kFirstEndMark; cluster = next(cluster)) {
    // A cluster out of range, free or bad in a chain, or more than the disk holds (a loop).
    if (!inRange(cluster) || clusters.size() >= limit) {
      return kDamagedImage;
    }
    clusters.push_back(cluster);
  }
  return DosError::none;
}

std::uint32_t Fat12Volume::countFree() const {
  std::uint32_t count = 0;
  for (std::uint32_t cluster = 2; inRange(cluster); ++cluster) {
    count += next(static_cast<std::uint16_t>(cluster)) == 0 ? 1 : 0;
  }
  return count;
}

// Checks the tree from the root down and answers true at the first thing out of order: an
// unreadable directory, a bad name, a broken or shared chain, or a file whose size does not fit
// its chain. Clusters marked as used that no entry reaches do not count as damage.
bool Fat12Volume::findDamage() {
  // Two more than the disk has, so a cluster number is its own index.
  std::vector<bool> claimed(layout_.clusterCount() + 2u, false);
  // Claims the chain's clusters; false when one is out of range, free, bad or
  // claimed already (a loop, or a cluster of two chains).
  auto claim = [&](std::uint16_t first, std::uint32_t& length) {
    length = 0;
    if (first == 0) {
      return true;  // an empty file
    }
    // Unlike chain(), this remembers the clusters of the files seen before, which is how a cluster
    // shared by two files comes to light.
    for (std::uint16_t cluster = first; cluster < kFirstEndMark; cluster = next(cluster)) {
      if (!inRange(cluster) || claimed[cluster]) {
        return false;
      }
      claimed[cluster] = true;
      ++length;
    }
    return true;
  };
  // A list of directories still to visit instead of recursion, so deep nesting costs no stack. A
  // directory is put on it only after its clusters were claimed, so none comes up twice and the
  // walk ends.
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
      Fat12Entry entry = decodeEntry(raw, read.offsets[i]);
      // The two dot entries point to directories claimed already and would look like shared
      // clusters, so they are skipped. They are accepted just in the first two slots; elsewhere
      // the name check below refuses their dot.
      bool dotEntry = directory != kRootDirectory && i < 2 && entry.isDirectory() &&
                      entry.name == (i == 0 ? "." : "..");
      if (dotEntry) {
        continue;
      }
      // A volume label may stand in the root alone and owns no clusters.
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
      // A directory must own at least one cluster, and its recorded size is not looked at. A
      // file's chain must be exactly as long as its size asks: 1025 bytes in 512-byte clusters
      // need (1025 + 511) / 512 = 3.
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

// Finds up to count free clusters, searching from the one behind after and wrapping round at the
// end of the disk. Nothing is reserved until link() marks it, and the list may be shorter than
// asked for, which the callers check.
std::vector<std::uint16_t> Fat12Volume::takeFree(std::uint32_t count, std::uint16_t after) const {
  std::vector<std::uint16_t> found;
  std::uint32_t total = layout_.clusterCount();
  std::uint32_t start = inRange(after) ? after + 1u - 2u : 0;
  for (std::uint32_t step = 0; step < total && found.size() < count; ++step) {
    // The search counts from 0 and clusters from 2. With 10 clusters and after = 5, start is 4 and
    // the first one tried is 6; after the last cluster, 11, it is (10 % 10) + 2 = 2.
    auto cluster = static_cast<std::uint16_t>((start + step) % total + 2);
    if (next(cluster) == 0) {
      found.push_back(cluster);
    }
  }
  return found;
}

std::uint64_t Fat12Volume::clusterOffset(std::uint16_t cluster) const {
  // The data area starts with cluster 2, so cluster 5 lies three clusters into it. Values below 2
  // would wrap round and must not get here.
  return layout_.dataOffset() + std::uint64_t{cluster - 2u} * layout_.clusterBytes();
}

// Moves bytes between a buffer and a file's clusters, in either direction. position counts from
// the start of the file, and clusters must be its chain from the first cluster on.
DosError Fat12Volume::transfer(const std::vector<std::uint16_t>& clusters, std::uint64_t position,
                               std::uint8_t* bytes, std::size_t count, bool writing) const {
  std::uint32_t clusterBytes = layout_.clusterBytes();
  for (std::size_t done = 0; done < count;) {
    std::size_t index = static_cast<std::size_t>((position + done) / clusterBytes);
    std::size_t within = static_cast<std::size_t>((position + done) % clusterBytes);
    if (index >= clusters.size()) {
      return kDamagedImage;  // the chain is shorter than the size says
    }
    // Runs of neighbouring clusters go in one transfer.
    std::size_t last = index;
    // With 512-byte clusters 7, 8, 9 and 20, position 100 and count 1600, the first run is 412 +
    // 512 + 512 = 1436 bytes up to the end of cluster 9, and the other 164 come from cluster 20.
    std::size_t run = clusterBytes - within;
    while (done + run < count && last + 1 < clusters.size() &&
           clusters[last + 1] == clusters[last] + 1) {
      ++last;
      run += clusterBytes;
    }
    std::size_t length = std::min(run, count - done);
    std::uint64_t offset = clusterOffset(clusters[index]) + within;
    DosError error =
        writing ? writeAt(offset, bytes + done, length) : readAt(offset, bytes + done, length);
    if (error != DosError::none) {
      return error;
    }
    done += length;
  }
  return DosError::none;
}

// Fills the file's bytes from from up to, but not including, to. The clusters must already reach
// that far, and from must not lie behind to; when the two are equal nothing is written.
DosError Fat12Volume::zero(const std::vector<std::uint16_t>& clusters, std::uint64_t from,
                           std::uint64_t to) {
  std::vector<std::uint8_t> zeros(
      static_cast<std::size_t>(std::min<std::uint64_t>(to - from, kTransferChunk)), 0);
  for (std::uint64_t at = from; at < to; at += zeros.size()) {
    std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(to - at, zeros.size()));
    if (DosError error = transfer(clusters, at, zeros.data(), length, true);
        error != DosError::none) {
      return error;
    }
  }
  return DosError::none;
}

// --- Directories ------------------------------------------------------------------

DosError Fat12Volume::readDirectory(std::uint16_t directory, Directory& out) const {
  // The kept copies count only while current_ holds; after a failed write they may differ from the
  // image.
  if (keeping() && current_) {
    if (auto kept = directories_.find(directory); kept != directories_.end()) {
      out = kept->second;
      return DosError::none;
    }
  }
  out = Directory{};
  // The root has a fixed place and size and no chain, so its clusters list stays empty.
  if (directory == kRootDirectory) {
    out.bytes.resize(std::size_t{layout_.rootEntries} * kEntryBytes);
    for (std::uint32_t i = 0; i < layout_.rootEntries; ++i) {
      out.offsets.push_back(layout_.rootOffset() + std::uint64_t{i} * kEntryBytes);
    }
    DosError error = readAt(layout_.rootOffset(), out.bytes.data(), out.bytes.size());
    if (error == DosError::none && keeping() && current_) {
      directories_[directory] = out;
    }
    return error;
  }
  if (DosError error = chain(directory, out.clusters); error != DosError::none) {
    return error;
  }
  std::uint32_t clusterBytes = layout_.clusterBytes();
  out.bytes.resize(out.clusters.size() * clusterBytes);
  if (DosError error = transfer(out.clusters, 0, out.bytes.data(), out.bytes.size(), false);
      error != DosError::none) {
    return error;
  }
  // offsets[i] is the place in the image of the entry at bytes[i * 32]. The two must stay in step,
  // since callers find an entry in bytes and write to its offset.
  for (std::uint16_t cluster : out.clusters) {
    for (std::uint32_t at = 0; at < clusterBytes; at += kEntryBytes) {
      out.offsets.push_back(clusterOffset(cluster) + at);
    }
  }
  if (keeping() && current_) {
    directories_[directory] = out;
  }
  return DosError::none;
}

// Looks for the entry in the kept directories before going to the image; followWrite keeps both
// the same. raw must have room for 32 bytes.
DosError Fat12Volume::readEntry(std::uint64_t offset, std::uint8_t* raw) const {
  if (keeping() && current_) {
    for (const auto& [first, directory] : directories_) {
      if (std::optional<std::size_t> slot = slotOf(directory, offset)) {
        std::memcpy(raw, directory.bytes.data() + *slot * kEntryBytes, kEntryBytes);
        return DosError::none;
      }
    }
  }
  return readAt(offset, raw, kEntryBytes);
}

// Empty when the offset belongs to no slot of this directory, for instance because the caller
// named the wrong one.
std::optional<std::size_t> Fat12Volume::slotOf(const Directory& read, std::uint64_t offset) {
  auto slot = std::find(read.offsets.begin(), read.offsets.end(), offset);
  if (slot == read.offsets.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(slot - read.offsets.begin());
}

// Gathers the offsets of the long-name entries stored in front of a short entry, walking backwards
// from it. The result is empty when there are none, and a checksum that does not fit ends the
// walk, so parts left over from another file are not touched.
std::vector<std::uint64_t> Fat12Volume::longNameOf(const Directory& read, std::size_t index) {
  // They carry the checksum of the short name they belong to.
  std::uint8_t checksum = shortNameChecksum(read.bytes.data() + index * kEntryBytes);
  std::vector<std::uint64_t> slots;
  for (std::size_t i = index; i > 0; --i) {
    const std::uint8_t* raw = read.bytes.data() + (i - 1) * kEntryBytes;
    if (raw[11] != kLongName || raw[0] == kDeleted || raw[0] == 0 || raw[13] != checksum) {
      break;
    }
    slots.push_back(read.offsets[i - 1]);
    if ((raw[0] & 0x40) != 0) {
      break;  // the first of the name's entries
    }
  }
  return slots;
}

// Gives the live short entries in disk order. Deleted and long-name entries are left out; volume
// labels and the dot entries are included.
DosError Fat12Volume::list(std::uint16_t directory, std::vector<Fat12Entry>& entries) {
  entries.clear();
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  Directory read;
  if (DosError error = readDirectory(directory, read); error != DosError::none) {
    return error;
  }
  for (std::size_t i = 0; i < read.offsets.size(); ++i) {
    const std::uint8_t* raw = read.bytes.data() + i * kEntryBytes;
    if (raw[0] == 0) {
      break;  // the end of the directory
    }
    if (isLiveShortEntry(raw)) {
      entries.push_back(decodeEntry(raw, read.offsets[i]));
    }
  }
  return DosError::none;
}

// The name has to come in upper case, as just the stored name is converted. A name not found is no
// error: the result is none and found stays empty.
DosError Fat12Volume::find(std::uint16_t directory, const std::string& name,
                           std::optional<Fat12Entry>& found) {
  found.reset();
  std::vector<Fat12Entry> entries;
  if (DosError error = list(directory, entries); error != DosError::none) {
    return error;
  }
  for (Fat12Entry& entry : entries) {
    if ((entry.attributes & kFatVolume) == 0 && upperCase(entry.name) == name) {
      found = std::move(entry);
      return DosError::none;
    }
  }
  return DosError::none;
}

// Takes the first root entry with the volume bit; a disk without a label leaves label empty and
// still succeeds.
DosError Fat12Volume::volumeLabel(std::optional<Fat12Entry>& label) {
  label.reset();
  std::vector<Fat12Entry> entries;
  if (DosError error = list(kRootDirectory, entries); error != DosError::none) {
    return error;
  }
  for (Fat12Entry& entry : entries) {
    if ((entry.attributes & kFatVolume) != 0) {
      label = std::move(entry);
      break;
    }
  }
  return DosError::none;
}

DosError Fat12Volume::freeClusters(std::uint32_t& count) {
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  count = freeCount_;
  return DosError::none;
}

// Reads one entry by its offset, without calling load() itself. The entry handed out is live, and
// its first cluster is either 0 or on the disk.
DosError Fat12Volume::fileEntry(std::uint64_t offset, Fat12Entry& entry) {
  std::uint8_t raw[kEntryBytes];
  // Entries are 32 bytes long and the areas holding them start on sector borders, so a true entry
  // offset is a multiple of 32 at or behind the root directory.
  if (offset < layout_.rootOffset() || offset % kEntryBytes != 0) {
    return kDamagedImage;
  }
  if (DosError error = readEntry(offset, raw); error != DosError::none) {
    return error;
  }
  if (!isLiveShortEntry(raw)) {
    return DosError::fileNotFound;  // removed meanwhile
  }
  entry = decodeEntry(raw, offset);
  if (entry.firstCluster != 0 && !inRange(entry.firstCluster)) {
    return kDamagedImage;
  }
  return DosError::none;
}

// --- Open files ------------------------------------------------------------------

std::vector<std::shared_ptr<Fat12File>> Fat12Volume::openFilesOf(const Fat12Entry& current) {
  std::vector<std::shared_ptr<Fat12File>> holding;
  // Dead pointers go first; the loop below uses what lock() returns without testing it for null.
  std::erase_if(openFiles_->files, [](const auto& file) { return file.expired(); });
  for (const std::weak_ptr<Fat12File>& each : openFiles_->files) {
    std::shared_ptr<Fat12File> file = each.lock();
    // Ended files are passed over, so a handle once ended does not come back to life when a
    // similar entry appears at its offset.
    if (file->ended_ || file->offset_ != current.offset) {
      continue;
    }
    // A file without clusters may have got some through another program's handle.
    if (file->storedName_ == current.storedName &&
        (file->firstCluster_ == 0 || file->firstCluster_ == current.firstCluster)) {
      file->firstCluster_ = current.firstCluster;
      holding.push_back(std::move(file));
    } else {
      // The slot now holds another file, so the handle must not read or write through it.
      file->ended_ = true;
    }
  }
  return holding;
}

// Marks the handles on a slot as ended whatever they held, for use when the entry is removed or
// its slot is given away.
void Fat12Volume::endOpenFiles(std::uint64_t offset) {
  for (const std::weak_ptr<Fat12File>& each : openFiles_->files) {
    if (std::shared_ptr<Fat12File> file = each.lock(); file && file->offset_ == offset) {
      file->ended_ = true;
    }
  }
}

DosError Fat12Volume::openFile(std::uint64_t offset, std::shared_ptr<Fat12File>& file) {
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  Fat12Entry entry;
  if (DosError error = fileEntry(offset, entry); error != DosError::none) {
    return error;
  }
  openFilesOf(entry);  // ends those left from a file that was there before
  // The list gets a weak pointer, so the caller's shared pointer decides how long the file counts
  // as open.
  file = std::make_shared<Fat12File>();
  file->offset_ = offset;
  file->storedName_ = entry.storedName;
  file->firstCluster_ = entry.firstCluster;
  openFiles_->files.push_back(file);
  return DosError::none;
}

// Checks that a handle still belongs to the entry at its offset and gives that entry as it is now.
// The FAT must have been loaded; entryOf is the same with the load in front.
DosError Fat12Volume::heldEntry(Fat12File& file, Fat12Entry& entry) {
  if (file.ended_) {
    return kEndedFile;
  }
  DosError error = fileEntry(file.offset_, entry);
  if (error == DosError::fileNotFound) {
    endOpenFiles(file.offset_);  // removed by another program
    return kEndedFile;
  }
  if (error != DosError::none) {
    return error;
  }
  // This may end the very file asked about, which is why ended_ is looked at once more afterwards.
  openFilesOf(entry);
  return file.ended_ ? kEndedFile : DosError::none;
}

DosError Fat12Volume::entryOf(Fat12File& file, Fat12Entry& entry) {
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  return heldEntry(file, entry);
}

// Writes attributes, stamp, first cluster and size back. The entry is read again first, so the
// name and the fields not set here keep what the image holds.
DosError Fat12Volume::storeEntry(const Fat12Entry& entry) {
  std::uint8_t raw[kEntryBytes];
  if (DosError error = readEntry(entry.offset, raw); error != DosError::none) {
    return error;
  }
  // Collected before the write, while the handles still match the stored first cluster. A write to
  // an empty file changes that from 0 to a real cluster, and the loop at the end passes it on to
  // the handles.
  std::vector<std::shared_ptr<Fat12File>> holding = openFilesOf(decodeEntry(raw, entry.offset));
  raw[11] = entry.attributes;
  put16(raw + 22, entry.time);
  put16(raw + 24, entry.date);
  put16(raw + 26, entry.firstCluster);
  put32(raw + 28, entry.size);
  if (DosError error = writeAt(entry.offset, raw, sizeof raw); error != DosError::none) {
    return error;
  }
  for (const std::shared_ptr<Fat12File>& file : holding) {
    file->firstCluster_ = entry.firstCluster;
  }
  return DosError::none;
}

// Finds room for one entry, reusing the first deleted or unused slot and otherwise adding a
// cluster to the directory. The slot is not marked as taken, so the caller must fill it before
// another is asked for.
DosError Fat12Volume::freeSlot(std::uint16_t directory, std::uint64_t& offset,
                               std::uint32_t spareClusters) {
  Directory read;
  if (DosError error = readDirectory(directory, read); error != DosError::none) {
    return error;
  }
  for (std::size_t i = 0; i < read.offsets.size(); ++i) {
    std::uint8_t first = read.bytes[i * kEntryBytes];
    if (first == kDeleted || first == 0) {
      if (first == 0 && i + 1 < read.offsets.size() && read.bytes[(i + 1) * kEntryBytes] != 0) {
        // What lies past the end mark must not come to light behind the new entry.
        const std::uint8_t end = 0;
        if (DosError error = writeAt(read.offsets[i + 1], &end, 1); error != DosError::none) {
          return error;
        }
      }
      offset = read.offsets[i];
      endOpenFiles(offset);  // what they held is gone, whoever removed it
      return DosError::none;
    }
  }
  if (directory == kRootDirectory) {
    return DosError::accessDenied;  // DOS's answer for a full root directory
  }
  // spareClusters is what the caller still needs for itself. makeDirectory passes 1, so with one
  // free cluster left the parent is not enlarged for an entry that could not be completed.
  std::vector<std::uint16_t> grown = takeFree(1, read.clusters.back());
  if (grown.empty() || freeCount_ < 1 + spareClusters) {
    return DosError::accessDenied;
  }
  // The new cluster is zeroed before the chain reaches it.
  std::vector<std::uint8_t> zeros(layout_.clusterBytes(), 0);
  if (DosError error = writeAt(clusterOffset(grown[0]), zeros.data(), zeros.size());
      error != DosError::none) {
    return error;
  }
  // The new cluster gets its end mark before the old last one points to it. The second link also
  // drops the kept copy of the directory, which is now too short.
  link(grown[0], kEndOfChain);
  link(read.clusters.back(), grown[0]);
  if (DosError error = flushFat(); error != DosError::none) {
    return error;
  }
  offset = clusterOffset(grown[0]);
  endOpenFiles(offset);
  return DosError::none;
}

// --- Changes --------------------------------------------------------------------------

DosError Fat12Volume::create(std::uint16_t directory, const std::string& name,
                             std::uint8_t attributes, Fat12Entry& made) {
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  // Asked before anything is changed in memory; writeAt would refuse as well, but only after
  // clusters might have been linked.
  if (DosError error = writeRefusal(); error != DosError::none) {
    return error;
  }
  std::uint64_t offset = 0;
  if (DosError error = freeSlot(directory, offset, 0); error != DosError::none) {
    return error;
  }
  std::uint8_t raw[kEntryBytes];
  DosTimestamp stamp = now();
  // A new file owns no cluster and has size 0; the first write gives it both.
  encodeEntry(raw, fatNameForm(name), static_cast<std::uint8_t>(attributes | kFatArchive), 0, 0,
              stamp);
  if (DosError error = writeAt(offset, raw, sizeof raw); error != DosError::none) {
    return error;
  }
  // Read back, so made carries the name and offset exactly as stored.
  return fileEntry(offset, made);
}

// Writes the new directory's contents first, then the FAT, and the parent's entry last. Stopping
// in between leaves at most a cluster in use that no entry reaches.
DosError Fat12Volume::makeDirectory(std::uint16_t directory, const std::string& name) {
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  if (DosError error = writeRefusal(); error != DosError::none) {
    return error;
  }
  std::uint64_t offset = 0;
  if (DosError error = freeSlot(directory, offset, 1); error != DosError::none) {
    return error;
  }
  // Looked for only after freeSlot, which may itself have taken a cluster for the parent.
  std::vector<std::uint16_t> taken = takeFree(1, 0);
  if (taken.empty()) {
    return DosError::accessDenied;
  }
  std::uint16_t cluster = taken[0];
  DosTimestamp stamp = now();
  std::vector<std::uint8_t> contents(layout_.clusterBytes(), 0);
  encodeEntry(contents.data(), fatNameForm("."), kFatDirectory, cluster, 0, stamp);
  // The second entry leads to the parent and holds the parent's first cluster, or the root's own
  // value.
  encodeEntry(contents.data() + kEntryBytes, fatNameForm(".."), kFatDirectory, directory, 0, stamp);
  if (DosError error = writeAt(clusterOffset(cluster), contents.data(), contents.size());
      error != DosError::none) {
    return error;
  }
  link(cluster, kEndOfChain);
  if (DosError error = flushFat(); error != DosError::none) {
    return error;
  }
  std::uint8_t raw[kEntryBytes];
  encodeEntry(raw, fatNameForm(name), kFatDirectory, cluster, 0, stamp);
  return writeAt(offset, raw, sizeof raw);
}

DosError Fat12Volume::remove(std::uint16_t directory, const Fat12Entry& entry) {
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  if (DosError error = writeRefusal(); error != DosError::none) {
    return error;
  }
  // Read afresh, as the caller's entry may date from before a change; from it only the offset is
  // used.
  Fat12Entry current;
  if (DosError error = fileEntry(entry.offset, current); error != DosError::none) {
    return error;
  }
  // Listed while the chain is whole, because freeing a cluster wipes the number of the next one.
  std::vector<std::uint16_t> clusters;
  if (DosError error = chain(current.firstCluster, clusters); error != DosError::none) {
    return error;
  }
  Directory read;
  if (DosError error = readDirectory(directory, read); error != DosError::none) {
    return error;
  }
  std::optional<std::size_t> index = slotOf(read, entry.offset);
  if (!index) {
    return DosError::fileNotFound;
  }
  if (current.isDirectory()) {
    Directory inside;
    if (DosError error = readDirectory(current.firstCluster, inside); error != DosError::none) {
      return error;
    }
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
  // The entry is marked as deleted before its clusters are freed. Stopping in between leaves
  // unused clusters marked as taken, never an entry whose clusters could go to another file.
  std::vector<std::uint64_t> dropped = longNameOf(read, *index);
  dropped.push_back(entry.offset);
  for (std::uint64_t offset : dropped) {
    if (DosError error = writeAt(offset, &kDeleted, 1); error != DosError::none) {
      return error;
    }
  }
  endOpenFiles(entry.offset);
  for (std::uint16_t cluster : clusters) {
    link(cluster, 0);
  }
  return flushFat();
}

// Gives an entry a new name, in the same directory or in target, without moving its data. No
// search is made for an entry that has the name already; that is the caller's part.
DosError Fat12Volume::rename(std::uint16_t directory, const Fat12Entry& entry, std::uint16_t target,
                             const std::string& name) {
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  if (DosError error = writeRefusal(); error != DosError::none) {
    return error;
  }
  Fat12Entry current;  // still there, and pointing inside the disk
  if (DosError error = fileEntry(entry.offset, current); error != DosError::none) {
    return error;
  }
  Directory read;
  if (DosError error = readDirectory(directory, read); error != DosError::none) {
    return error;
  }
  std::optional<std::size_t> index = slotOf(read, entry.offset);
  if (!index) {
    return DosError::fileNotFound;
  }
  // Found by the checksum of the old short name, so this has to come before the name changes.
  std::vector<std::uint64_t> longName = longNameOf(read, *index);
  // The whole entry moves: clusters, size, attributes and every time stamp.
  std::uint8_t raw[kEntryBytes];
  // Copied out now, because freeSlot below may change directories.
  std::memcpy(raw, read.bytes.data() + *index * kEntryBytes, kEntryBytes);
  std::array<char, 11> form = fatNameForm(name);
  std::memcpy(raw, form.data(), form.size());
  raw[12] &= static_cast<std::uint8_t>(~kLowerCaseFlags);  // DOS's names are upper case
  // Its open files go with it.
  std::vector<std::shared_ptr<Fat12File>> holding = openFilesOf(current);
  // Handles are matched by offset and stored name, so both are updated; otherwise the next access
  // would take the renamed file for a different one and end the handle.
  auto follow = [&holding, &raw](std::uint64_t offset) {
    for (const std::shared_ptr<Fat12File>& file : holding) {
      file->offset_ = offset;
      std::copy(raw, raw + file->storedName_.size(), file->storedName_.begin());
    }
  };
  if (directory == target) {
    // The long name goes first, so wherever a process stops the entry is sound.
    for (std::uint64_t offset : longName) {
      if (DosError error = writeAt(offset, &kDeleted, 1); error != DosError::none) {
        return error;
      }
    }
    if (DosError error = writeAt(entry.offset, raw, sizeof raw); error != DosError::none) {
      return error;
    }
    follow(entry.offset);
    return DosError::none;
  }
  // The target may be full and may need another cluster; a failure here leaves the old entry as it
  // was.
  std::uint64_t offset = 0;
  if (DosError error = freeSlot(target, offset, 0); error != DosError::none) {
    return error;
  }
  if (DosError error = writeAt(offset, raw, sizeof raw); error != DosError::none) {
    return error;
  }
  follow(offset);
  // Only then does the old entry go, its clusters kept: a process stopped in
  // between leaves two entries sharing them, which a check mends to one file.
  longName.push_back(entry.offset);
  // The short entry was added last, so its long-name parts disappear before it does.
  for (std::uint64_t dropped : longName) {
    if (DosError error = writeAt(dropped, &kDeleted, 1); error != DosError::none) {
      return error;
    }
  }
  return DosError::none;
}

DosError Fat12Volume::setAttributes(std::uint64_t offset, std::uint8_t attributes) {
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  Fat12Entry entry;
  if (DosError error = fileEntry(offset, entry); error != DosError::none) {
    return error;
  }
  // The directory and volume bits come from the stored entry and the rest from the caller, so a
  // file cannot be turned into a directory or a label, nor the reverse.
  entry.attributes = static_cast<std::uint8_t>((entry.attributes & (kFatDirectory | kFatVolume)) |
                                               (attributes & ~(kFatDirectory | kFatVolume)));
  return storeEntry(entry);
}

DosError Fat12Volume::setStamp(Fat12File& file, DosTimestamp stamp) {
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  if (DosError error = writeRefusal(); error != DosError::none) {
    return error;
  }
  Fat12Entry entry;
  // Goes through the handle instead of a bare offset, so a stamp set late cannot land on another
  // file that has taken over the slot.
  if (DosError error = heldEntry(file, entry); error != DosError::none) {
    return error;
  }
  entry.time = stamp.time;
  entry.date = stamp.date;
  return storeEntry(entry);
}

DosError Fat12Volume::read(Fat12File& file, std::uint64_t position, void* buffer, unsigned count,
                           unsigned& done) {
  done = 0;
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  Fat12Entry entry;
  if (DosError error = heldEntry(file, entry); error != DosError::none) {
    return error;
  }
  // Reading at or behind the end is no error: the result is none with done left at 0.
  if (position >= entry.size || count == 0) {
    return DosError::none;
  }
  std::vector<std::uint16_t> clusters;
  if (DosError error = chain(entry.firstCluster, clusters); error != DosError::none) {
    return error;
  }
  // Cut at the end of the file: of 200 bytes asked for at position 900 of a 1000-byte file, 100
  // are read.
  auto length = static_cast<unsigned>(std::min<std::uint64_t>(count, entry.size - position));
  if (DosError error =
          transfer(clusters, position, static_cast<std::uint8_t*>(buffer), length, false);
      error != DosError::none) {
    return error;
  }
  // Set after the whole transfer, so on an error done is 0 even if part of the buffer was filled.
  done = length;
  return DosError::none;
}

// Lengthens a chain to hold size bytes, in memory alone: the caller writes the data, flushes the
// FAT and stores the entry. It never shortens, and a file with enough clusters is left alone.
DosError Fat12Volume::grow(Fat12Entry& entry, std::vector<std::uint16_t>& clusters,
                           std::uint64_t size) {
  std::uint64_t clusterBytes = layout_.clusterBytes();
  std::size_t needed = static_cast<std::size_t>((size + clusterBytes - 1) / clusterBytes);
  if (needed <= clusters.size()) {
    return DosError::none;
  }
  std::uint16_t after = clusters.empty() ? 0 : clusters.back();
  std::vector<std::uint16_t> added =
      takeFree(static_cast<std::uint32_t>(needed - clusters.size()), after);
  // Tested before the first link, so a full disk leaves nothing to undo.
  if (added.size() < needed - clusters.size()) {
    return DosError::diskFull;
  }
  for (std::size_t i = 0; i < added.size(); ++i) {
    // With clusters {5} and added {6, 7} this links 6 to 7 and 7 to the end mark, and the join
    // below then links 5 to 6.
    link(added[i], i + 1 < added.size() ? added[i + 1] : kEndOfChain);
  }
  if (clusters.empty()) {
    entry.firstCluster = added[0];
  } else {
    link(clusters.back(), added[0]);
  }
  clusters.insert(clusters.end(), added.begin(), added.end());
  return DosError::none;
}

// Writes as much as fits. A full disk can therefore give diskFull together with a done above 0,
// while a count of 0 changes nothing, even with position behind the end.
DosError Fat12Volume::write(Fat12File& file, std::uint64_t position, const void* buffer,
                            unsigned count, unsigned& done) {
  done = 0;
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  if (DosError error = writeRefusal(); error != DosError::none) {
    return error;
  }
  Fat12Entry entry;
  if (DosError error = heldEntry(file, entry); error != DosError::none) {
    return error;
  }
  std::vector<std::uint16_t> clusters;
  if (DosError error = chain(entry.firstCluster, clusters); error != DosError::none) {
    return error;
  }
  // The room there is: the file's own clusters and the free ones.
  std::uint64_t clusterBytes = layout_.clusterBytes();
  // Capped at 0xFFFFFFFF, the largest size an entry's 32-bit field can hold.
  std::uint64_t limit =
      std::min<std::uint64_t>((clusters.size() + freeCount_) * clusterBytes, 0xFFFFFFFFu);
  // With 512-byte clusters, one owned and one free, limit is 1024; 100 bytes at position 1000
  // leave room for 24, which are written before diskFull is returned.
  std::uint64_t room = position < limit ? std::min<std::uint64_t>(count, limit - position) : 0;
  if (room == 0) {
    return count == 0 ? DosError::none : DosError::diskFull;
  }
  std::uint64_t end = position + room;
  if (DosError error = grow(entry, clusters, std::max<std::uint64_t>(end, entry.size));
      error != DosError::none) {
    return error;
  }
  // Data first, into clusters no entry reaches yet; then the FAT; then the entry.
  if (position > entry.size) {
    // The gap between the old end and position is cleared, or what deleted files left in those
    // clusters would become part of this one.
    if (DosError error = zero(clusters, entry.size, position); error != DosError::none) {
      return error;
    }
  }
  // transfer has one buffer parameter for both directions; with writing set it only reads from it,
  // so the const is not broken.
  auto* bytes = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(buffer));
  if (DosError error = transfer(clusters, position, bytes, static_cast<std::size_t>(room), true);
      error != DosError::none) {
    return error;
  }
  if (DosError error = flushFat(); error != DosError::none) {
    return error;
  }
  DosTimestamp stamp = now();
  // Overwriting inside the file leaves its size alone; only an end behind the old one raises it.
  entry.size = static_cast<std::uint32_t>(std::max<std::uint64_t>(entry.size, end));
  entry.time = stamp.time;
  entry.date = stamp.date;
  entry.attributes |= kFatArchive;
  if (DosError error = storeEntry(entry); error != DosError::none) {
    return error;
  }
  done = static_cast<unsigned>(room);
  return room < count ? DosError::diskFull : DosError::none;
}

// Cuts or lengthens a file to an exact size. Unlike write(), growing is all or nothing: if the
// clusters do not suffice, the size stays as it was.
DosError Fat12Volume::resize(Fat12File& file, std::uint64_t size) {
  if (DosError error = load(); error != DosError::none) {
    return error;
  }
  if (DosError error = writeRefusal(); error != DosError::none) {
    return error;
  }
  Fat12Entry entry;
  if (DosError error = heldEntry(file, entry); error != DosError::none) {
    return error;
  }
  std::vector<std::uint16_t> clusters;
  if (DosError error = chain(entry.firstCluster, clusters); error != DosError::none) {
    return error;
  }
  if (size > 0xFFFFFFFFu) {
    return DosError::diskFull;
  }
  DosTimestamp stamp = now();
  std::uint64_t clusterBytes = layout_.clusterBytes();
  // Cutting runs in the reverse order of growing: the entry first, then the FAT, so the entry
  // never claims clusters that are free already.
  if (size < entry.size) {
    // The entry is cut first: a chain longer than its file is what a check repairs.
    std::size_t kept = static_cast<std::size_t>((size + clusterBytes - 1) / clusterBytes);
    entry.size = static_cast<std::uint32_t>(size);
    // A file cut to nothing owns no cluster, and storeEntry hands the 0 on to the open handles.
    entry.firstCluster = kept == 0 ? 0 : entry.firstCluster;
    entry.time = stamp.time;
    entry.date = stamp.date;
    entry.attributes |= kFatArchive;
    if (DosError error = storeEntry(entry); error != DosError::none) {
      return error;
    }
    // For 600 bytes in 512-byte clusters kept is 2: of four clusters the second becomes the end
    // and the other two are freed. With kept at 0 the whole chain goes.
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
  if (DosError error = grow(entry, clusters, size); error != DosError::none) {
    return error;
  }
  // Clears from the old end on, which includes the unused rest of the last old cluster.
  if (DosError error = zero(clusters, entry.size, size); error != DosError::none) {
    return error;
  }
  if (DosError error = flushFat(); error != DosError::none) {
    return error;
  }
  // The new size is stored last, when the clusters behind it are zeroed and linked on the image.
  entry.size = static_cast<std::uint32_t>(size);
  entry.time = stamp.time;
  entry.date = stamp.date;
  entry.attributes |= kFatArchive;
  return storeEntry(entry);
}

}  // namespace kv

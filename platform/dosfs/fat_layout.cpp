/*
 * Turns the bytes of a boot sector into a FatLayout, checks them, and builds freshly formatted
 * diskette images. Reading goes by the parameter block. Only a diskette without a believable
 * sector size is matched by size and media byte against the table of kinds, which also gives
 * formatting its figures. The cluster count is worked out from the layout, and it settles how wide
 * a FAT entry is.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "platform/core/host_io.h"
#include "platform/dosfs/diskette_kinds.h"
#include "platform/dosfs/fat_format.h"
#include "platform/dosfs/fat_volume.h"

namespace kv {

using namespace fat;

namespace {

// Clearing the lowest set bit leaves 0 only for a power of two: 512 & 511 is 0, 768 & 767 is 512.
// Zero would pass that test, so it is ruled out first.
bool isPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

// Reserved sectors, FAT count, heads and fat16 are not set here and keep the defaults of
// FatLayout.
FatLayout FatLayout::standard(DisketteKind kind) {
  const DisketteKindFigures& figures = disketteKindFigures(kind);
  FatLayout layout;
  layout.bytesPerSector = kBytesPerSector;
  layout.sectorsPerCluster = figures.sectorsPerCluster;
  layout.rootEntries = figures.rootEntries;
  layout.totalSectors = figures.totalSectors;
  layout.sectorsPerFat = figures.sectorsPerFat;
  layout.media = figures.media;
  layout.sectorsPerTrack = figures.sectorsPerTrack;
  return layout;
}

std::uint32_t FatLayout::clusterCount() const {
  // The data area must start inside the volume or this wraps, which read checks before it calls
  // here. The default layout has 1 + 18 + 14 sectors before its data, so 2880 - 33 = 2847
  // clusters; sectors too few for a last cluster are dropped.
  std::uint64_t dataSectors = std::uint64_t{totalSectors} - dataOffset() / bytesPerSector;
  return static_cast<std::uint32_t>(dataSectors / sectorsPerCluster);
}

// The first kind in table order that is large enough wins, so the answer depends on the order of
// the table.
DisketteKind FatLayout::kind() const {
  for (const DisketteKindFigures& figures : kDisketteKinds) {
    if (bytes() <= std::uint64_t{figures.totalSectors} * kBytesPerSector) {
      return figures.kind;
    }
  }
  return DisketteKind::k1440;
}

std::optional<FatLayout> FatLayout::read(const std::uint8_t* boot, const std::uint8_t* fat,
                                         std::uint64_t volumeBytes, bool hardDisk) {
  FatLayout layout;
  layout.bytesPerSector = get16(boot + bootField::kBytesPerSector);
  layout.sectorsPerCluster = boot[bootField::kSectorsPerCluster];
  layout.reservedSectors = get16(boot + bootField::kReservedSectors);
  layout.fatCount = boot[bootField::kFatCount];
  layout.rootEntries = get16(boot + bootField::kRootEntries);
  // A zero in the 16-bit field means the count stands in the 32-bit one.
  layout.totalSectors = get16(boot + bootField::kTotalSectors) != 0
                            ? get16(boot + bootField::kTotalSectors)
                            : get32(boot + bootField::kLargeTotalSectors);
  layout.media = boot[bootField::kMedia];
  layout.sectorsPerFat = get16(boot + bootField::kSectorsPerFat);
  layout.sectorsPerTrack = get16(boot + bootField::kSectorsPerTrack);
  layout.heads = get16(boot + bootField::kHeads);
  bool startsWithJump = boot[bootField::kJump] == 0xEB || boot[bootField::kJump] == 0xE9;
  // The order matters: the sector size is proven nonzero before dataOffset divides by it.
  bool sound = startsWithJump && layout.bytesPerSector >= 512 && layout.bytesPerSector <= 4096 &&
               isPowerOfTwo(layout.bytesPerSector) && isPowerOfTwo(layout.sectorsPerCluster) &&
               layout.reservedSectors >= 1 && layout.fatCount >= 1 && layout.fatCount <= 4 &&
               layout.rootEntries > 0 && layout.sectorsPerFat > 0 && layout.totalSectors > 0 &&
               layout.dataOffset() / layout.bytesPerSector < layout.totalSectors;
  // A sector size in its place says a parameter block is there; one whose
  // figures disagree is no diskette, whatever the image's size.
  bool hasParameterBlock = layout.bytesPerSector >= 512 && layout.bytesPerSector <= 4096 &&
                           isPowerOfTwo(layout.bytesPerSector);
  if (!sound && (hasParameterBlock || hardDisk)) {
    return std::nullopt;
  }
  if (!sound) {
    // An early DOS wrote no parameter block: the size and the FAT's media byte tell the kind.
    std::optional<FatLayout> early;
    for (const DisketteKindFigures& figures : kDisketteKinds) {
      FatLayout standard = FatLayout::standard(figures.kind);
      // The size must match to the byte, and the FAT must open with the media byte of that kind
      // and two 0xFF bytes.
      if (startsWithJump && volumeBytes == standard.bytes() && fat[0] == standard.media &&
          fat[1] == 0xFF && fat[2] == 0xFF) {
        early = standard;
      }
    }
    return early;
  }
  // The count of clusters tells the width of a FAT entry; a diskette's is always 12 bits.
  std::uint32_t clusters = layout.clusterCount();
  layout.fat16 = clusters > kMaxFat12Clusters;
  std::uint64_t fatBytes = std::uint64_t{layout.sectorsPerFat} * layout.bytesPerSector;
  // Two reserved entries come before those of the clusters. With 12 bits each, 2847 clusters need
  // (2849 * 3 + 1) / 2 = 4274 bytes, which 9 sectors of 512 hold.
  std::uint64_t entriesBytes =
      layout.fat16 ? (clusters + 2ull) * 2 : ((clusters + 2ull) * 3 + 1) / 2;
  // A diskette with too many clusters for 12-bit entries is refused here, although fat16 was set
  // for it above.
  if (clusters == 0 || clusters > (hardDisk ? kMaxFat16Clusters : kMaxFat12Clusters) ||
      fatBytes < entriesBytes || fatBytes > kMaxFatBytes || layout.bytes() > volumeBytes) {
    return std::nullopt;
  }
  return layout;
}

bool FatVolume::format(const std::string& imagePath, DisketteKind kind) {
  FatLayout layout = FatLayout::standard(kind);
  std::vector<std::uint8_t> image(layout.bytes(), 0);
  std::uint8_t* boot = image.data();
  const std::uint8_t jump[] = {0xEB, 0x3C, 0x90};
  std::memcpy(boot, jump, sizeof jump);
  std::memcpy(boot + bootField::kMaker, "KVMENU  ", 8);
  put16(boot + bootField::kBytesPerSector, layout.bytesPerSector);
  boot[bootField::kSectorsPerCluster] = static_cast<std::uint8_t>(layout.sectorsPerCluster);
  put16(boot + bootField::kReservedSectors, layout.reservedSectors);
  boot[bootField::kFatCount] = static_cast<std::uint8_t>(layout.fatCount);
  put16(boot + bootField::kRootEntries, layout.rootEntries);
  put16(boot + bootField::kTotalSectors, layout.totalSectors);
  boot[bootField::kMedia] = layout.media;
  put16(boot + bootField::kSectorsPerFat, layout.sectorsPerFat);
  put16(boot + bootField::kSectorsPerTrack, layout.sectorsPerTrack);
  put16(boot + bootField::kHeads, layout.heads);
  boot[bootField::kExtendedMark] = 0x29;  // the extended parameter block follows
  put32(boot + bootField::kSerialNumber, static_cast<std::uint32_t>(std::time(nullptr)));
  std::memcpy(boot + bootField::kVolumeLabel, "NO NAME    ", 11);
  std::memcpy(boot + bootField::kFileSystemName, "FAT12   ", 8);
  // The boot code of a diskette that holds no system: halt.
  const std::uint8_t halt[] = {0xFA, 0xF4, 0xEB, 0xFD};
  std::memcpy(boot + bootField::kCode, halt, sizeof halt);
  boot[bootField::kSignature] = 0x55;
  boot[bootField::kSignature + 1] = 0xAA;
  // These three bytes fill the two reserved 12-bit entries; the zeros after them mark every
  // cluster free.
  for (std::uint32_t copy = 0; copy < layout.fatCount; ++copy) {
    std::uint8_t* fat = image.data() + layout.fatOffset() +
                        std::uint64_t{copy} * layout.sectorsPerFat * layout.bytesPerSector;
    fat[0] = layout.media;
    fat[1] = 0xFF;
    fat[2] = 0xFF;
  }
  // Written beside its place and linked in whole, so no half image is ever a diskette.
  std::size_t slash = imagePath.rfind('/');
  // The partial file shares the directory because a hard link cannot cross file systems. For
  // "/a.img" the directory is empty and the partial path still starts at the root.
  std::string directory = slash == std::string::npos ? "." : imagePath.substr(0, slash);
  std::string partial = directory + "/.kvformat.XXXXXX";
  int descriptor = ::mkstemp(partial.data());
  if (descriptor < 0) {
    return false;
  }
  bool written = writeAll(descriptor, image.data(), image.size());
  // The mask can only be read by setting it, so it is put back at once. mkstemp makes the file
  // private to its owner; a mask of 022 gives it 0644 here.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // Synced before the link, so the final name does not appear ahead of its contents.
  written = written && ::fchmod(descriptor, 0666 & ~mask) == 0 && ::fsync(descriptor) == 0;
  ::close(descriptor);
  // Unlike a rename, link fails when the path exists, so an image already there is not replaced.
  // The partial name goes either way.
  bool linked = written && ::link(partial.c_str(), imagePath.c_str()) == 0;
  ::unlink(partial.c_str());
  return linked;
}

}  // namespace kv

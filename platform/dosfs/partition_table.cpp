#include "platform/dosfs/partition_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/core/host_io.h"
#include "platform/dosfs/fat_format.h"

namespace kv {

using namespace fat;

namespace {

constexpr std::uint64_t kSectorBytes = 512;
constexpr std::size_t kTable = 446;  // four entries of 16 bytes before the signature
constexpr std::size_t kTableEntries = 4;
constexpr std::size_t kEntryStatus = 0;
constexpr std::size_t kEntryType = 4;
constexpr std::size_t kEntryFirstSector = 8;
constexpr std::size_t kEntrySectors = 12;

constexpr int kMostLogicalDrives = 23;  // D: to Z:

bool isDosType(std::uint8_t type) {
  return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E;
}

bool isExtendedType(std::uint8_t type) { return type == 0x05 || type == 0x0F; }

// The logical drives of the extended partition from sector start, in the
// order of its chain: each link is a sector with a table whose first entry is
// the drive (counted from the link's own sector) and whose second leads to
// the next link (counted from the extended partition's start).
void addLogicalDrives(int descriptor, std::uint64_t start, std::vector<FatVolumePlace>& found) {
  std::uint64_t link = start;
  for (int count = 0; count < kMostLogicalDrives && link != 0; ++count) {
    std::uint8_t sector[kSectorBytes];
    if (::pread(descriptor, sector, kSectorBytes, static_cast<off_t>(link * kSectorBytes)) !=
            static_cast<ssize_t>(kSectorBytes) ||
        sector[bootField::kSignature] != 0x55 || sector[bootField::kSignature + 1] != 0xAA) {
      return;
    }
    const std::uint8_t* drive = sector + kTable;
    const std::uint8_t* next = drive + 16;
    std::uint32_t first = get32(drive + kEntryFirstSector);
    std::uint32_t sectors = get32(drive + kEntrySectors);
    if (isDosType(drive[kEntryType]) && first != 0 && sectors != 0) {
      found.push_back({(link + first) * kSectorBytes, sectors * kSectorBytes, true});
    }
    std::uint32_t nextLink = get32(next + kEntryFirstSector);
    link = isExtendedType(next[kEntryType]) && nextLink != 0 ? start + nextLink : 0;
  }
}

// A boot sector and the FAT bytes after it, read at offset.
bool readStart(int descriptor, std::uint64_t offset, std::uint8_t (&boot)[kSectorBytes],
               std::uint8_t (&fatStart)[3]) {
  return ::pread(descriptor, boot, kSectorBytes, static_cast<off_t>(offset)) ==
             static_cast<ssize_t>(kSectorBytes) &&
         ::pread(descriptor, fatStart, 3, static_cast<off_t>(offset + kSectorBytes)) == 3;
}

}  // namespace

std::optional<FatVolumePlace> findDiskVolume(const std::string& imagePath, int partition,
                                             std::string& reason) {
  FileDescriptor image(::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC));
  struct ::stat info {};
  std::uint8_t boot[kSectorBytes];
  std::uint8_t fatStart[3];
  if (image.get() < 0 || ::fstat(image.get(), &info) != 0 ||
      !readStart(image.get(), 0, boot, fatStart)) {
    reason = "image file cannot be read";
    return std::nullopt;
  }
  const auto fileBytes = static_cast<std::uint64_t>(info.st_size);
  // A volume that fills the image has its boot sector where a table would be.
  if (FatLayout::read(boot, fatStart, fileBytes, true)) {
    if (partition > 1) {
      reason = "no partition " + std::to_string(partition) +
               ": the image is one FAT volume without a partition table";
      return std::nullopt;
    }
    return FatVolumePlace{0, fileBytes, true};
  }
  std::vector<FatVolumePlace> found;
  std::uint32_t extended = 0;
  bool table = boot[bootField::kSignature] == 0x55 && boot[bootField::kSignature + 1] == 0xAA;
  for (std::size_t i = 0; table && i < kTableEntries; ++i) {
    const std::uint8_t* entry = boot + kTable + i * 16;
    table = entry[kEntryStatus] == 0x00 || entry[kEntryStatus] == 0x80;
    std::uint32_t first = get32(entry + kEntryFirstSector);
    std::uint32_t sectors = get32(entry + kEntrySectors);
    if (table && isDosType(entry[kEntryType]) && first != 0 && sectors != 0) {
      found.push_back({first * kSectorBytes, sectors * kSectorBytes, true});
    }
    if (table && isExtendedType(entry[kEntryType]) && extended == 0) {
      extended = first;
    }
  }
  if (!table) {
    reason = "neither a partition table nor a FAT volume in the image";
    return std::nullopt;
  }
  // The primary partitions come first, then the extended partition's drives.
  if (extended != 0) {
    addLogicalDrives(image.get(), extended, found);
  }
  if (found.empty()) {
    reason = "no DOS partition in the image";
    return std::nullopt;
  }
  if (partition > static_cast<int>(found.size())) {
    reason = "no partition " + std::to_string(partition) + ": the image has " +
             std::to_string(found.size()) + " DOS partition" + (found.size() == 1 ? "" : "s");
    return std::nullopt;
  }
  const int number = partition == 0 ? 1 : partition;
  const FatVolumePlace& place = found[number - 1];
  if (place.offset + place.bytes > fileBytes) {
    reason = "partition " + std::to_string(number) + " runs past the end of the image";
    return std::nullopt;
  }
  if (!readStart(image.get(), place.offset, boot, fatStart) ||
      !FatLayout::read(boot, fatStart, place.bytes, true)) {
    reason = "partition " + std::to_string(number) + " holds no FAT12 or FAT16 volume";
    return std::nullopt;
  }
  return place;
}

}  // namespace kv

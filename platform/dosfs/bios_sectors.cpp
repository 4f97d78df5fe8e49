#include "platform/dosfs/bios_sectors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/dosfs/disk_space.h"
#include "platform/dosfs/diskette_hold.h"
#include "platform/dosfs/drive.h"
#include "platform/dosfs/drive_map.h"

namespace kv {

namespace {

constexpr unsigned char kStatusOk = 0x00;
constexpr unsigned char kStatusInvalid = 0x01;
constexpr unsigned char kStatusAddressMark = 0x02;
constexpr unsigned char kStatusWriteProtect = 0x03;
constexpr unsigned char kStatusSectorNotFound = 0x04;
constexpr unsigned char kStatusNotReady = 0x80;
constexpr unsigned char kRead = 0x02;
constexpr unsigned char kWrite = 0x03;
constexpr unsigned char kFormat = 0x05;
constexpr unsigned kHeads = 2;
constexpr unsigned char kFormatFill = 0xF6;   // what a formatted sector holds
constexpr unsigned char kSectorSizeCode = 2;  // 128 << 2 = 512 bytes

// The BIOS's drive type of each kind.
unsigned char driveType(DisketteKind kind) {
  switch (kind) {
    case DisketteKind::k360:
      return 1;
    case DisketteKind::k1200:
      return 2;
    case DisketteKind::k720:
      return 3;
    case DisketteKind::k1440:
      break;
  }
  return 4;
}

unsigned cylinders(const DisketteGeometry& geometry) {
  return geometry.totalSectors / (geometry.sectorsPerTrack * kHeads);
}

// The diskette drive the BIOS numbers 0 (A) or 1 (B), else null.
const DriveSlot* disketteSlot(unsigned char biosDrive) {
  if (biosDrive > 1 || !DisketteSpace::isDiskette(biosDrive + 1)) {
    return nullptr;
  }
  return driveSlot(biosDrive + 1);
}

// A whole track's address fields as a format call gives them: cylinder,
// head, sector and size code for each of its sectors, each sector once.
bool soundAddressFields(const std::uint8_t* fields, unsigned count, unsigned cylinder,
                        unsigned head, unsigned sectorsPerTrack) {
  if (count != sectorsPerTrack) {
    return false;
  }
  std::vector<bool> seen(sectorsPerTrack + 1, false);
  for (unsigned i = 0; i < count; ++i) {
    const std::uint8_t* field = fields + 4 * i;
    unsigned sector = field[2];
    if (field[0] != cylinder || field[1] != head || field[3] != kSectorSizeCode || sector < 1 ||
        sector > sectorsPerTrack || seen[sector]) {
      return false;
    }
    seen[sector] = true;
  }
  return true;
}

// Writes bytes at offset into the image, holding it for this machine first:
// never an image the host keeps read-only or one found damaged.
unsigned char writeImage(int drive, const std::string& image, std::uint64_t offset,
                         const std::uint8_t* bytes, std::size_t count) {
  if (::access(image.c_str(), W_OK) != 0) {
    return kStatusWriteProtect;
  }
  Drive* dosDrive = driveOf(drive);
  dosDrive->ready();  // finds whether the image is damaged
  DriveSlot& slot = machine().dos.drives[drive - 1];
  if (slot.damaged) {
    return kStatusWriteProtect;
  }
  std::shared_ptr<DisketteHold> hold = DisketteHold::take(image, true);
  if (!hold) {
    return kStatusNotReady;  // another machine has it
  }
  int descriptor = ::open(image.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return kStatusWriteProtect;
  }
  std::size_t done = 0;
  while (done < count) {
    ssize_t written =
        ::pwrite(descriptor, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (written <= 0) {
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  bool closed = ::close(descriptor) == 0;
  // What the machine read of the diskette no longer stands: it is seen anew,
  // as after a diskette change.
  if (std::uint32_t* changes = hold->changes()) {
    ++*changes;
  }
  ++slot.insertions;
  return done == count && closed ? kStatusOk : kStatusSectorNotFound;
}

unsigned char readImage(const std::string& image, std::uint64_t offset, std::uint8_t* bytes,
                        std::size_t count) {
  int descriptor = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return kStatusNotReady;
  }
  std::size_t done = 0;
  while (done < count) {
    ssize_t read =
        ::pread(descriptor, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (read <= 0) {
      break;
    }
    done += static_cast<std::size_t>(read);
  }
  ::close(descriptor);
  return done == count ? kStatusOk : kStatusSectorNotFound;
}

}  // namespace

unsigned char biosSectorTransfer(const dos::REGS& in, void* buffer) {
  Machine::Lock lock(Machine::instance());
  const DriveSlot* slot = disketteSlot(in.h.dl);
  if (slot == nullptr || buffer == nullptr) {
    return kStatusInvalid;
  }
  const int drive = in.h.dl + 1;
  const std::string image = insertedImage(drive);
  if (image.empty() || slot->inUse) {
    return kStatusNotReady;  // no diskette, or one with no sectors to reach (a directory)
  }
  const DisketteGeometry& geometry = disketteGeometry(slot->disketteKind);
  const unsigned cylinder = in.h.ch;
  const unsigned head = in.h.dh;
  const unsigned count = in.h.al;
  if (cylinder >= cylinders(geometry) || head >= kHeads || count == 0) {
    return kStatusSectorNotFound;
  }
  const std::uint64_t track = (cylinder * kHeads + head) * std::uint64_t{geometry.sectorsPerTrack};
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  if (in.h.ah == kFormat) {
    if (!soundAddressFields(bytes, count, cylinder, head, geometry.sectorsPerTrack)) {
      return kStatusAddressMark;
    }
    std::vector<std::uint8_t> fill(std::size_t{geometry.sectorsPerTrack} * kBytesPerSector,
                                   kFormatFill);
    return writeImage(drive, image, track * kBytesPerSector, fill.data(), fill.size());
  }
  // One call stays within its track, as the BIOS's did.
  const unsigned sector = in.h.cl;
  if (sector < 1 || sector + count - 1 > geometry.sectorsPerTrack) {
    return kStatusSectorNotFound;
  }
  const std::uint64_t offset = (track + sector - 1) * kBytesPerSector;
  const std::size_t length = std::size_t{count} * kBytesPerSector;
  if (in.h.ah == kWrite) {
    return writeImage(drive, image, offset, bytes, length);
  }
  return in.h.ah == kRead ? readImage(image, offset, bytes, length) : kStatusInvalid;
}

unsigned char biosDriveParameters(const dos::REGS& in, dos::REGS& out) {
  Machine::Lock lock(Machine::instance());
  const DriveSlot* slot = disketteSlot(in.h.dl);
  if (slot == nullptr) {
    return kStatusInvalid;
  }
  const DisketteGeometry& geometry = disketteGeometry(slot->disketteKind);
  out.h.bl = driveType(slot->disketteKind);
  out.h.ch = static_cast<unsigned char>(cylinders(geometry) - 1);
  out.h.cl = static_cast<unsigned char>(geometry.sectorsPerTrack);
  out.h.dh = kHeads - 1;
  out.h.dl = static_cast<unsigned char>(DisketteSpace::isDiskette(2) ? 2 : 1);
  out.h.al = 0;
  return kStatusOk;
}

}  // namespace kv

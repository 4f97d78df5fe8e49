/*
 * Tells whether a diskette still needs formatting and formats it, straight through BIOS disk
 * calls. FormatDiskette picks the layout with DriveKind, marks out the tracks with FormatTracks
 * and then lays down the boot sector, FATs and root directory with WriteSystemArea. The first
 * non-zero BIOS status ends the run and picks the message shown. Callers number drives from 1,
 * while the BIOS calls here get them from 0.
 */
#include "command/diskette_format.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "command/diskette_kinds.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

constexpr unsigned kSectorBytes = 512;
constexpr unsigned kWriteProtect = 0x03;

// The status is the high byte of the call's result: 0x0300 gives 3, which FormatDiskette compares
// with kWriteProtect.
unsigned BiosStatus(unsigned result) { return result >> 8; }

// Tracks and heads count from 0 but sectors from 1. The buffer must hold count whole sectors for a
// read or write, and four bytes per sector for a format.
unsigned SectorCall(unsigned service, int drive, int track, int head, int sector, int count,
                    void* buffer) {
  dos::diskinfo_t info{};
  info.drive = static_cast<unsigned short>(drive - 1);
  info.track = static_cast<unsigned short>(track);
  info.head = static_cast<unsigned short>(head);
  info.sector = static_cast<unsigned short>(sector);
  info.nsectors = static_cast<unsigned short>(count);
  info.buffer = buffer;
  return BiosStatus(dos::_bios_disk(service, &info));
}

// The kind of the drive by the BIOS's drive parameters; null when it gives none.
const DisketteKind* DriveKind(int drive) {
  dos::REGS regs{};
  regs.h.ah = 0x08;
  regs.h.dl = static_cast<unsigned char>(drive - 1);
  dos::int86(0x13, &regs, &regs);
  if (regs.x.cflag) {
    return nullptr;
  }
  for (const DisketteKind& kind : kDisketteKinds) {
    if (kind.bios_type == regs.h.bl) {
      return &kind;
    }
  }
  // A type the table lacks ends here too, so FormatDiskette gives up before it writes anything.
  return nullptr;
}

// Low byte first, as the boot sector's fields need it: 2880 is 0x0B40 and is stored as 40 0B.
void Put16(unsigned char* at, unsigned value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* at, std::uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

// Boot sector, FATs and root, sector by sector from the first.
std::vector<unsigned char> SystemArea(const DisketteKind& kind) {
  const unsigned root_sectors = kind.root_entries * 32u / kSectorBytes;
  // With 9 sectors per FAT and 224 root entries this is 1 + 18 + 14 = 33 sectors.
  const unsigned sectors = 1u + 2u * kind.sectors_per_fat + root_sectors;
  // The zero fill is needed: it leaves the clusters free in both FATs and the root directory
  // empty.
  std::vector<unsigned char> area(sectors * kSectorBytes, 0);
  unsigned char* boot = area.data();
  // The jump's 0x3C counts from offset 2, so it lands at 62, where the halt code is copied; the
  // two must move together.
  const unsigned char jump[] = {0xEB, 0x3C, 0x90};
  std::memcpy(boot, jump, sizeof jump);
  std::memcpy(boot + 3, "KVMENU  ", 8);
  Put16(boot + 11, kSectorBytes);
  boot[13] = kind.sectors_per_cluster;
  Put16(boot + 14, 1);  // reserved sectors: the boot sector
  boot[16] = 2;         // FATs
  Put16(boot + 17, kind.root_entries);
  Put16(boot + 19, kind.total_sectors);
  boot[21] = kind.media;
  Put16(boot + 22, kind.sectors_per_fat);
  Put16(boot + 24, static_cast<unsigned>(kind.sectors));
  Put16(boot + 26, 2);  // heads
  boot[38] = 0x29;      // the extended parameter block follows
  Put32(boot + 39, static_cast<std::uint32_t>(std::time(nullptr)));
  std::memcpy(boot + 43, "NO NAME    FAT12   ", 19);
  // A diskette without a system halts when started from.
  const unsigned char halt[] = {0xFA, 0xF4, 0xEB, 0xFD};
  std::memcpy(boot + 62, halt, sizeof halt);
  boot[510] = 0x55;
  boot[511] = 0xAA;
  for (unsigned copy = 0; copy < 2; copy++) {
    unsigned char* fat = area.data() + (1u + copy * kind.sectors_per_fat) * kSectorBytes;
    // These three bytes fill the two reserved 12-bit entries; data clusters start at entry 2.
    fat[0] = kind.media;
    fat[1] = 0xFF;
    fat[2] = 0xFF;
  }
  return area;
}

// Every track; 0 or the BIOS's status.
unsigned FormatTracks(int drive, const DisketteKind& kind) {
  // One four-byte address field per sector, refilled for each side before the BIOS call reads it.
  std::vector<unsigned char> fields(static_cast<std::size_t>(kind.sectors) * 4);
  for (int track = 0; track < kind.tracks; track++) {
    for (int head = 0; head < 2; head++) {
      for (int sector = 0; sector < kind.sectors; sector++) {
        unsigned char* field = &fields[static_cast<std::size_t>(sector) * 4];
        field[0] = static_cast<unsigned char>(track);
        field[1] = static_cast<unsigned char>(head);
        field[2] = static_cast<unsigned char>(sector + 1);
        field[3] = 2;  // 512-byte sectors
      }
      unsigned status =
          SectorCall(dos::_DISK_FORMAT, drive, track, head, 0, kind.sectors, fields.data());
      if (status != 0) {
        return status;
      }
    }
  }
  return 0;
}

// The system area, a track's part at a time from the last, so the boot
// sector that makes it a volume comes when the rest is in place; 0 or the
// BIOS's status.
unsigned WriteSystemArea(int drive, const DisketteKind& kind) {
  std::vector<unsigned char> area = SystemArea(kind);
  const int sectors = static_cast<int>(area.size() / kSectorBytes);
  // For 33 sectors at 18 a track, side 1 goes first with the 15 sectors from index 18, then side 0
  // with the first 18.
  for (int side = (sectors - 1) / kind.sectors; side >= 0; side--) {
    int first = side * kind.sectors;
    int count = sectors - first < kind.sectors ? sectors - first : kind.sectors;
    unsigned status = SectorCall(dos::_DISK_WRITE, drive, side / 2, side % 2, 1, count,
                                 &area[static_cast<std::size_t>(first) * kSectorBytes]);
    if (status != 0) {
      return status;
    }
  }
  return 0;
}

}  // namespace

// Gives 1 when the verify fails and the first sector can still be read; a drive that fails both
// gives 0.
int Unformatted(int drive) {
  if (!IsDisketteDrive(drive)) {
    return 0;
  }
  dos::diskinfo_t info{};
  info.drive = static_cast<unsigned short>(drive - 1);
  info.nsectors = 1;
  if (BiosStatus(dos::_bios_disk(dos::_DISK_VERIFY, &info)) == 0) {
    return 0;  // DOS reads it
  }
  unsigned char sector[kSectorBytes];
  return SectorCall(dos::_DISK_READ, drive, 0, 0, 1, 1, sector) == 0;
}

int FormatDiskette(int drive) {
  const DisketteKind* kind = DriveKind(drive);
  if (kind == nullptr) {
    dos::printf("\nFormat failure\n");
    return 0;
  }
  dos::printf("\nFormatting...\n");
  unsigned status = FormatTracks(drive, *kind);
  if (status == 0) {
    status = WriteSystemArea(drive, *kind);
  }
  // Tested ahead of the general failure so that a protected diskette gets its own message.
  if (status == kWriteProtect) {
    dos::printf("Attempted write-protect violation\nFormat terminated\n");
    return 0;
  }
  if (status != 0) {
    dos::printf("Format failure\n");
    return 0;
  }
  dos::printf("Format complete\n");
  return 1;
}

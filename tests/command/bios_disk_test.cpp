// The BIOS disk service BACKUP /F formats through, on the sectors of an image.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos.h"
#include "tests/platform/dosfs/dosfs_test_support.h"
#include "tests/support/fat_tools.h"

namespace dosfstest {
namespace {

constexpr unsigned kSector = 512;

unsigned Transfer(unsigned service, int head, int track, int sector, int count, void* buffer) {
  dos::diskinfo_t info{};
  info.drive = 0;
  info.head = static_cast<unsigned short>(head);
  info.track = static_cast<unsigned short>(track);
  info.sector = static_cast<unsigned short>(sector);
  info.nsectors = static_cast<unsigned short>(count);
  info.buffer = buffer;
  return dos::_bios_disk(service, &info) >> 8;
}

using BiosDisk = DosDrivesTest;

// An image of zeros is no volume DOS reads, yet the BIOS reaches its sectors
// by the geometry of its kind (360K by its size).
TEST_F(BiosDisk, ReachesTheSectorsOfAnUnformattedImage) {
  writeHostFile("zero.img", 368640, '\0');
  startMachine("C=" + makeDirectory("c") + ";A=image:" + host("zero.img"));
  dos::REGS regs{};
  regs.h.ah = 0x08;
  dos::int86(0x13, &regs, &regs);
  EXPECT_EQ(regs.x.cflag, 0);
  EXPECT_EQ(regs.h.bl, 1);   // a 360K drive
  EXPECT_EQ(regs.h.ch, 39);  // last cylinder
  EXPECT_EQ(regs.h.cl, 9);   // sectors per track
  EXPECT_EQ(regs.h.dh, 1);   // last head
  EXPECT_EQ(Transfer(dos::_DISK_VERIFY, 0, 0, 1, 1, nullptr), 0x80u);

  std::string written(2 * kSector, 'w');
  EXPECT_EQ(Transfer(dos::_DISK_WRITE, 1, 1, 8, 2, written.data()), 0u);
  // Cylinder 1, head 1, sector 8: the 3rd track's 8th sector.
  EXPECT_EQ(fattools::readBytes(host("zero.img"), (3 * 9 + 7) * kSector, written.size()), written);
  std::string read(2 * kSector, '\0');
  EXPECT_EQ(Transfer(dos::_DISK_READ, 1, 1, 8, 2, read.data()), 0u);
  EXPECT_EQ(read, written);

  unsigned char fields[9 * 4];
  for (int sector = 0; sector < 9; sector++) {
    unsigned char field[] = {2, 0, static_cast<unsigned char>(sector + 1), 2};
    std::memcpy(fields + 4 * sector, field, 4);
  }
  EXPECT_EQ(Transfer(dos::_DISK_FORMAT, 0, 2, 0, 9, fields), 0u);
  EXPECT_EQ(fattools::readBytes(host("zero.img"), 4 * 9 * kSector, 9 * kSector),
            std::string(9 * kSector, '\xF6'));
  // Address fields that are not the track's are refused.
  EXPECT_EQ(Transfer(dos::_DISK_FORMAT, 1, 2, 0, 9, fields), 0x02u);
  // Past the track or the diskette: sector not found.
  EXPECT_EQ(Transfer(dos::_DISK_READ, 0, 0, 9, 2, read.data()), 0x04u);
  EXPECT_EQ(Transfer(dos::_DISK_WRITE, 0, 40, 1, 1, read.data()), 0x04u);
  EXPECT_EQ(fs::file_size(host("zero.img")), 368640u);
}

// A damaged volume is never written, even through the BIOS.
TEST_F(BiosDisk, RefusesToWriteADamagedImage) {
  makeDirectory("c");
  std::string disk = fattools::makeImage(host("bad.img"), "1440");
  writeHostFile("a.txt", 3000);
  fattools::run("mcopy -i " + disk + " " + host("a.txt") + " ::A.TXT");
  fattools::setFatEntry(disk, 3, 2);  // a chain in a loop
  std::string before = readHostFile("bad.img");
  startMachine("C=" + host("c") + ";A=image:" + disk);
  std::string sector(kSector, 'w');
  EXPECT_EQ(Transfer(dos::_DISK_WRITE, 0, 0, 1, 1, sector.data()), 0x03u);
  unsigned char fields[18 * 4];
  for (int i = 0; i < 18; i++) {
    unsigned char field[] = {0, 0, static_cast<unsigned char>(i + 1), 2};
    std::memcpy(fields + 4 * i, field, 4);
  }
  EXPECT_EQ(Transfer(dos::_DISK_FORMAT, 0, 0, 0, 18, fields), 0x03u);
  EXPECT_TRUE(readHostFile("bad.img") == before);
}

}  // namespace
}  // namespace dosfstest

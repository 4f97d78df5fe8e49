#include "tests/platform/dosfs/dosfs_test_support.h"
// The machine's own headers after the host's.
#include "platform/dosfs/diskettes.h"
#include "platform/dosfs/drive_map.h"
#include "platform/dosfs/image_drive.h"
#include "platform/terminal/diskette_status.h"
#include "tests/support/fat_tools.h"

namespace dosfstest {
namespace {

class DosDrives : public DosDrivesTest {};

TEST_F(DosDrives, BadDriveMapStopsWithStatusTwo) {
  makeDirectory("c");
  makeDirectory("box");
  writeHostFile("plain", 1);
  struct Case {
    std::string drives;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"C", "no '='"},
      {"1=" + host("c"), "unknown drive letter"},
      {"CD=" + host("c"), "unknown drive letter"},
      {"C=" + host("missing"), "directory does not exist"},
      {"C=" + host("plain"), "directory does not exist"},
      {"C=", "no directory given"},
      {"C=" + host("c") + ";c=" + host("c"), "drive letter given twice"},
      {"A=floppy:2.88M:" + host("box"), "unknown diskette kind"},
      {"A=floppy:1.44M:" + host("nobox"), "box directory does not exist"},
      {"A=floppy:1.44M", "floppy:KIND:BOX"},
      {";", "no drive given"},
      {";;;", "no drive given"},
      {"\xc3\xa9=" + host("c"), "unknown drive letter"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          kv::Machine::resetForTesting();
          ::setenv("KV_DRIVES", c.drives.c_str(), 1);
          kv::machine();
          std::exit(0);
        },
        ::testing::ExitedWithCode(2), std::string("KV_DRIVES: bad entry .*") + c.reason)
        << c.drives;
  }
}

TEST_F(DosDrives, HardDiskImagesWithoutTheirVolumeAreBadEntries) {
  const std::string two = host("two.img");
  fattools::makeDiskImage(two, {{0x06, "8192", 16, 1}, {0x01, "2048", 12}});
  const std::string logical = host("logical.img");
  fattools::makeDiskImage(logical, {{0x06, "4096", 16, 1}, {0x06, "4096", 16, 1, true}});
  const std::string linux = host("linux.img");
  fattools::makeDiskImage(linux, {{0x83, "2048", 12}});
  const std::string whole = fattools::makeImage(host("whole.img"), "8192");
  writeHostFile("zeros.img", 1024 * 1024, '\0');
  // A table whose DOS partition holds zeros, and one that runs past the file.
  const std::string blank = host("blank.img");
  fattools::makeDiskImage(blank, {{0x06, "2048", 12}});
  fattools::patch(blank, 1024 * 1024, std::string(512, '\0'));
  const std::string cut = host("cut.img");
  fattools::makeDiskImage(cut, {{0x04, "2048", 12}});
  fs::resize_file(cut, 2 * 1024 * 1024);
  struct Case {
    std::string drives;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"C=disk:", "no image file given"},
      {"C=disk:" + host("missing.img"), "image file does not exist"},
      {"C=disk:" + two + "@3", "no partition 3: the image has 2 DOS partitions"},
      {"C=disk:" + two + "@0", "partition number out of range"},
      {"C=disk:" + logical + "@3", "no partition 3: the image has 2 DOS partitions"},
      {"C=disk:" + linux, "no DOS partition in the image"},
      {"C=disk:" + whole + "@2", "no partition 2: the image is one FAT volume"},
      {"C=disk:" + host("zeros.img"), "neither a partition table nor a FAT volume"},
      {"C=disk:" + blank, "partition 1 holds no FAT12 or FAT16 volume"},
      {"C=disk:" + cut, "partition 1 runs past the end of the image"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          kv::Machine::resetForTesting();
          ::setenv("KV_DRIVES", c.drives.c_str(), 1);
          kv::machine();
          std::exit(0);
        },
        ::testing::ExitedWithCode(2), std::string("KV_DRIVES: bad entry .*") + c.reason)
        << c.drives;
  }
}

// A hard disk on an image is no diskette drive: the BIOS does not verify it,
// no key changes it, and the title names it by its file.
TEST_F(DosDrives, AHardDiskImageIsAHardDiskNamedByItsFile) {
  const std::string disk = host("HD.IMG");
  fattools::makeDiskImage(disk, {{0x06, "8192", 16, 1}, {0x0E, "4096", 16, 1}});
  startMachine("A=disk:" + disk + "@2;C=disk:" + disk);
  EXPECT_EQ(dos::_getdrive(), 3) << "a hard disk is the start drive";
  dos::diskinfo_t info{0, 0, 0, 2, 1, nullptr};
  EXPECT_EQ(dos::_bios_disk(dos::_DISK_VERIFY, &info) >> 8, 1u);
  EXPECT_FALSE(kv::swapDiskette(1));
  kv::DisketteStatus status = kv::disketteStatus(kv::machine().dos, "KVMENU");
  EXPECT_EQ(status.title, "KVMENU - A: HD.IMG  C: HD.IMG");
  dos::diskfree_t c{};
  dos::diskfree_t a{};
  ASSERT_EQ(dos::_dos_getdiskfree(3, &c), 0u);
  ASSERT_EQ(dos::_dos_getdiskfree(1, &a), 0u);
  // The figures are each volume's own, from its boot sector.
  EXPECT_GT(c.total_clusters, 4084u);
  EXPECT_GT(c.total_clusters * c.sectors_per_cluster, a.total_clusters * a.sectors_per_cluster);
  EXPECT_EQ(c.bytes_per_sector, 512u);
}

// Without a map C: is the start directory; when that has gone there is no C:
// to give, and the host's root must not stand in for it.
TEST_F(DosDrives, DeletedStartDirectoryStopsWithStatusTwo) {
  makeDirectory("gone");
  EXPECT_EXIT(
      {
        fs::current_path(host("gone"));
        fs::remove(host("gone"));
        ::unsetenv("KV_DRIVES");
        kv::Machine::resetForTesting();
        kv::machine();
        std::exit(0);
      },
      ::testing::ExitedWithCode(2), "directory the program was started in .*gone");
}

TEST_F(DosDrives, DefaultsAreTheCurrentDirectoryAndTwoBoxes) {
  makeDirectory("here");
  writeHostFile("here/FILE.TXT", 3);
  const char* home = std::getenv("HOME");
  std::string savedHome = home != nullptr ? home : "";
  std::string previous = fs::current_path();
  fs::current_path(host("here"));
  ::unsetenv("KV_DRIVES");
  ::setenv("XDG_DATA_HOME", host("data").c_str(), 1);
  kv::Machine::resetForTesting();
  EXPECT_EQ(dos::_getdrive(), 3);
  char text[80];
  EXPECT_STREQ(dos::getcwd(text, sizeof text), "C:\\");
  struct dos::stat status;
  EXPECT_EQ(dos::stat("C:\\FILE.TXT", &status), 0);
  EXPECT_FALSE(hostExists("data/kvmenu/A"));  // made on first use
  dos::diskfree_t info{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &info), 0u);
  EXPECT_EQ(info.total_clusters, 2847);
  EXPECT_TRUE(fs::is_directory(host("data/kvmenu/A/DISK01")));
  EXPECT_FALSE(hostExists("data/kvmenu/B"));
  fs::current_path(previous);

  // Without XDG_DATA_HOME the boxes live under the home directory.
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", host("home").c_str(), 1);
  kv::Machine::resetForTesting();
  EXPECT_TRUE(kv::swapDiskette(2));
  EXPECT_TRUE(fs::is_directory(host("home/.local/share/kvmenu/B/DISK01")));
  ::setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(DosDrives, StartingDriveIsCOrTheFirstHardDisk) {
  makeDirectory("d");
  makeDirectory("box/DISK01");
  startMachine("A=floppy:720K:" + host("box") + ";E=" + host("d"));
  EXPECT_EQ(dos::_getdrive(), 5);
  startMachine("B=floppy:720K:" + host("box"));
  EXPECT_EQ(dos::_getdrive(), 2);
  unsigned count = 0;
  dos::_dos_setdrive(3, &count);  // no such drive: nothing changes
  EXPECT_EQ(dos::_getdrive(), 2);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(dos::_chdrive(3), -1);
  // A letter in either case names its drive.
  startMachine("e=" + host("d"));
  EXPECT_EQ(dos::_getdrive(), 5);
}

// Where the diskette in drive A: stands in its box, as "DISK02 2/3".
std::string inDriveA() {
  const kv::DriveSlot* slot = kv::driveSlot(1);
  return std::string(slot->inserted) + " " + std::to_string(slot->boxPosition) + "/" +
         std::to_string(slot->boxCount);
}

TEST_F(DosDrives, SwapTakesTheNextDisketteAndMakesBlankOnes) {
  makeDirectory("c");
  makeDirectory("box/DISK01/SUB");
  makeDirectory("box/DISK02");
  writeHostFile("box/DISK02/ON2.TXT", 1);
  makeDirectory("empty");
  startMachine("C=" + host("c") + ";A=floppy:1.44M:" + host("box") +
               ";B=floppy:360K:" + host("empty"));
  EXPECT_EQ(inDriveA(), "DISK01 1/2");
  ASSERT_EQ(dos::chdir("A:\\SUB"), 0);
  int handle = -1;
  ASSERT_EQ(dos::_dos_creatnew("A:\\OPEN.TXT", 0, &handle), 0u);
  EXPECT_TRUE(kv::swapDiskette(1));
  EXPECT_EQ(inDriveA(), "DISK02 2/2");
  char text[80];
  EXPECT_STREQ(dos::_getdcwd(1, text, sizeof text), "A:\\");  // back to the root
  struct dos::stat status;
  EXPECT_EQ(dos::stat("A:\\ON2.TXT", &status), 0);
  // A file left open on the diskette taken out writes nowhere.
  unsigned written = 0;
  EXPECT_EQ(dos::_dos_write(handle, "x", 1, &written), 34u);
  dos::_dos_close(handle);
  EXPECT_TRUE(kv::swapDiskette(1));
  EXPECT_EQ(inDriveA(), "DISK03 3/3");
  EXPECT_TRUE(fs::is_directory(host("box/DISK03")));
  dos::find_t result;
  EXPECT_EQ(dos::_dos_findfirst("A:\\*.*", 0x37, &result), 18u);  // blank
  // An empty drive gets the first of its box; an empty box gets a blank.
  EXPECT_EQ(dos::_dos_findfirst("B:\\*.*", 0x37, &result), 21u);
  EXPECT_TRUE(kv::swapDiskette(2));
  EXPECT_TRUE(fs::is_directory(host("empty/DISK01")));
  EXPECT_EQ(dos::_dos_findfirst("B:\\*.*", 0x37, &result), 18u);
  EXPECT_FALSE(kv::swapDiskette(3));
  EXPECT_FALSE(kv::swapDiskette(0));
}

// The box goes round: its diskettes, one blank, the first again; the other
// way back. A blank taken out with nothing written on it leaves the box.
TEST_F(DosDrives, SwapGoesRoundTheBoxBothWaysAndKeepsOnlyBlanksWrittenOn) {
  makeDirectory("c");
  makeDirectory("box/DISK01");
  makeDirectory("box/DISK02");
  makeDirectory("single");
  startMachine("C=" + host("c") + ";A=floppy:1.44M:" + host("box") +
               ";B=floppy:360K:" + host("single"));
  using kv::DisketteTurn;
  struct Step {
    DisketteTurn turn;
    const char* write;  // a file written on the diskette put in, or null
    const char* after;
  };
  const Step steps[] = {
      {DisketteTurn::next, nullptr, "DISK02 2/2"},
      {DisketteTurn::next, nullptr, "DISK03 3/3"},
      {DisketteTurn::next, nullptr, "DISK01 1/2"},      // round, the blank gone
      {DisketteTurn::previous, nullptr, "DISK03 3/3"},  // the other way: a blank first
      {DisketteTurn::previous, nullptr, "DISK02 2/2"},
      {DisketteTurn::previous, nullptr, "DISK01 1/2"},
      {DisketteTurn::previous, "A:\\KEEP.TXT", "DISK03 3/3"},
      {DisketteTurn::next, nullptr, "DISK04 4/4"},  // written on, DISK03 is the last now
      {DisketteTurn::next, nullptr, "DISK01 1/3"},
      {DisketteTurn::previous, "A:\\TEMP.TXT", "DISK04 4/4"},  // written on, if erased again
      {DisketteTurn::previous, nullptr, "DISK03 3/4"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(kv::swapDiskette(1, step.turn));
    EXPECT_EQ(inDriveA(), step.after);
    if (step.write != nullptr) {
      int handle = -1;
      ASSERT_EQ(dos::_dos_creatnew(step.write, 0, &handle), 0u);
      dos::_dos_close(handle);
      if (std::string(step.write) == "A:\\TEMP.TXT") {
        ASSERT_EQ(dos::remove(step.write), 0);
      }
    }
  }
  EXPECT_TRUE(hostExists("box/DISK03/KEEP.TXT"));
  EXPECT_TRUE(hostExists("box/DISK04"));
  EXPECT_FALSE(hostExists("box/DISK05"));
  // A box of one blank has nothing to go round to: the blank stays in.
  ASSERT_TRUE(kv::swapDiskette(2));
  ASSERT_TRUE(kv::swapDiskette(2, DisketteTurn::previous));
  EXPECT_STREQ(kv::driveSlot(2)->inserted, "DISK01");
  EXPECT_TRUE(hostExists("single/DISK01"));
}

TEST_F(DosDrives, DisketteTakenOutOfTheBoxOnTheHostLeavesTheDriveEmpty) {
  makeDirectory("c");
  for (const char* name : {"DISK01", "DISK02", "DISK03"}) {
    makeDirectory(std::string("box/") + name);
  }
  writeHostFile("box/DISK03/ON3.TXT", 1);
  startMachine("C=" + host("c") + ";A=floppy:1.44M:" + host("box"));
  ASSERT_TRUE(kv::swapDiskette(1));  // DISK02
  fs::remove(host("box/DISK02"));
  dos::find_t result;
  EXPECT_EQ(dos::_dos_findfirst("A:\\*.*", 0x37, &result), 21u);
  dos::diskinfo_t info{0, 0, 0, 2, 1, nullptr};
  EXPECT_EQ(dos::_bios_disk(dos::_DISK_VERIFY, &info) >> 8, 0x80u);
  // The next one is the one after it, not the one that moved into its place.
  ASSERT_TRUE(kv::swapDiskette(1));
  ASSERT_EQ(dos::_dos_findfirst("A:\\*.*", 0x37, &result), 0u);
  EXPECT_STREQ(result.name, "ON3.TXT");
}

TEST_F(DosDrives, BiosVerifyStatuses) {
  makeDirectory("c");
  makeDirectory("boxa/DISK01");
  makeDirectory("boxb");
  startMachine("C=" + host("c") + ";A=floppy:1.44M:" + host("boxa") +
               ";B=floppy:720K:" + host("boxb"));
  struct Case {
    unsigned char function, drive, status;
  };
  const Case cases[] = {
      {0x04, 0x00, 0x00}, {0x04, 0x01, 0x80}, {0x04, 0x02, 0x01}, {0x04, 0x80, 0x01},
      {0x00, 0x00, 0x00}, {0x00, 0x01, 0x00}, {0x02, 0x00, 0x01},
  };
  for (const auto& c : cases) {
    dos::REGS in{};
    dos::REGS out{};
    in.h.ah = c.function;
    in.h.dl = c.drive;
    in.h.al = 1;
    in.h.cl = 2;
    dos::int86(0x13, &in, &out);
    EXPECT_EQ(out.h.ah, c.status) << int(c.function) << " drive " << int(c.drive);
    EXPECT_EQ(out.x.cflag != 0, c.status != 0) << int(c.function) << " drive " << int(c.drive);
    dos::diskinfo_t info{c.drive, 0, 0, 2, 1, nullptr};
    EXPECT_EQ(dos::_bios_disk(c.function, &info) >> 8, c.status);
  }
  kv::swapDiskette(2);
  dos::diskinfo_t info{1, 0, 0, 2, 1, nullptr};
  EXPECT_EQ(dos::_bios_disk(dos::_DISK_VERIFY, &info) >> 8, 0u);
  // Without diskette drives nothing answers as one.
  startMachine("C=" + host("c"));
  info.drive = 0;
  EXPECT_EQ(dos::_bios_disk(dos::_DISK_VERIFY, &info) >> 8, 1u);
}

TEST_F(DosDrives, RegisterOnlyDosFunctions) {
  startStandardDrives();
  dos::REGS in{};
  dos::REGS out{};
  in.h.ah = 0x0E;
  in.h.dl = 0;  // A
  dos::intdos(&in, &out);
  EXPECT_EQ(out.h.al, 5);
  EXPECT_EQ(dos::_getdrive(), 1);
  in.h.ah = 0x19;
  dos::intdos(&in, &out);
  EXPECT_EQ(out.h.al, 0);
  in.h.ah = 0x36;
  in.h.dl = 0;  // the current drive
  dos::intdos(&in, &out);
  EXPECT_EQ(out.x.ax, 1);
  EXPECT_EQ(out.x.bx, 2847);
  EXPECT_EQ(out.x.cx, 512);
  EXPECT_EQ(out.x.dx, 2847);
  in.h.dl = 9;
  dos::intdos(&in, &out);
  EXPECT_EQ(out.x.ax, 0xFFFF);
}

// A child program starts on the drive and directory its parent left, and the
// parent sees what the child changed.
TEST_F(DosDrives, ChildSharesDriveAndDirectories) {
  makeDirectory("c/WORK");
  makeDirectory("boxa/DISK01/SUB");
  makeDirectory("boxb/DISK01");
  startStandardDrives();
  ASSERT_EQ(dos::chdir("C:\\WORK"), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("KV_DOSFS_CHILD", "1", 1);
    const char* self = "/proc/self/exe";
    ::execl(self, self, "--gtest_filter=DosDrivesChild.*", nullptr);
    ::_exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dos::_getdrive(), 1);
  char text[80];
  EXPECT_STREQ(dos::_getdcwd(1, text, sizeof text), "A:\\SUB");
  EXPECT_STREQ(dos::_getdcwd(3, text, sizeof text), "C:\\WORK");
}

TEST(DosDrivesChild, ChangesDriveAndDirectory) {
  if (std::getenv("KV_DOSFS_CHILD") == nullptr) {
    GTEST_SKIP() << "runs as the child of ChildSharesDriveAndDirectories";
  }
  ASSERT_FALSE(kv::Machine::instance().created());
  char text[80];
  ASSERT_STREQ(dos::getcwd(text, sizeof text), "C:\\WORK");
  ASSERT_EQ(dos::chdir("A:\\SUB"), 0);
  unsigned count = 0;
  dos::_dos_setdrive(1, &count);
}

}  // namespace
}  // namespace dosfstest

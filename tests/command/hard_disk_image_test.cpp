#include "command_test_support.h"
// The host's FAT tools after the test support, which brings the run-time header first.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <random>

#include "platform/core/machine.h"
#include "tests/support/fat_tools.h"

extern char** environ;

namespace {

using commandtest::CommandTest;
using fattools::Partition;
namespace fs = std::filesystem;

// Bytes that differ from position to position, so a misplaced cluster shows.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t value = seed * 2654435761u + 1;
  for (char& c : bytes) {
    value = value * 1103515245u + 12345u;
    c = static_cast<char>(value >> 23);
  }
  return bytes;
}

// One way a hard-disk image holds its DOS volume.
struct DiskLayout {
  const char* what;
  std::vector<Partition> partitions;  // none: a volume made by mkfs.fat fills the image
  int used;                           // the partition (from 1) the drive takes; 0 the first
  std::string fatSize;                // of the volume filling the image
  int fatBits;
};

const DiskLayout kLayouts[] = {
    {"FAT16 in partition 06h", {{0x06, "8192", 16, 1}}, 0, "", 0},
    {"FAT12 in partition 01h", {{0x01, "4096", 12}}, 0, "", 0},
    {"FAT16 with 2K clusters, second of two (0Eh)",
     {{0x04, "4096", 12}, {0x0E, "20480", 16, 4}},
     2,
     "",
     0},
    {"FAT12 logical drive, the second of an extended partition",
     {{0x06, "4096", 16, 1}, {0x06, "4096", 16, 1, true}, {0x01, "2048", 12, 0, true}},
     3,
     "",
     0},
    {"FAT16 filling the image", {}, 0, "8192", 16},
    {"FAT12 filling the image", {}, 0, "2048", 12},
};

class HardDiskImage : public CommandTest {
 protected:
  // Makes the image of the layout as drive C:, D: the host directory "d".
  void Make(const DiskLayout& layout) {
    image_ = Host("HD.IMG").string();
    offset_ = 0;
    if (layout.partitions.empty()) {
      fattools::run("mkfs.fat -F " + std::to_string(layout.fatBits) + " -s 1 -n WHOLE -C " +
                    image_ + " " + layout.fatSize + " >/dev/null 2>&1");
      bytes_ = fs::file_size(image_);
      label_ = "WHOLE";
    } else {
      std::vector<std::uint64_t> offsets = fattools::makeDiskImage(image_, layout.partitions);
      int index = layout.used == 0 ? 0 : layout.used - 1;
      offset_ = offsets[index];
      bytes_ = std::stoull(layout.partitions[index].kilobytes) * 1024;
      label_ = "PART" + std::to_string(index + 1);
    }
    Dir("d");
    std::string suffix = layout.used == 0 ? "" : "@" + std::to_string(layout.used);
    drives_ = "C=disk:" + image_ + suffix + ";D=" + Host("d").string() +
              ";A=floppy:360K:" + Host("a").string();
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  }

  std::string Volume() const { return "'" + fattools::at(image_, offset_) + "'"; }
  // Puts bytes at a path of the volume by mcopy.
  void Put(const std::string& path, const std::string& bytes) const {
    File("put.tmp", bytes);
    fattools::run("mcopy -i " + Volume() + " '" + Host("put.tmp").string() + "' '::" + path + "'");
  }
  std::string Bytes(const std::string& path) const {
    int status = 0;
    return fattools::run("mtype -i " + Volume() + " '::" + path + "' 2>/dev/null", &status);
  }
  std::string Listed(const std::string& directory) const {
    return fattools::run("mdir -b -i " + Volume() + " '::" + directory + "'");
  }
  std::string Check() const { return fattools::checkAt(image_, offset_, bytes_); }
  // The image outside the volume: the table and any other partition.
  std::string Outside() const {
    return fattools::readBytes(image_, 0, offset_) +
           fattools::readBytes(image_, offset_ + bytes_, 64 * 1024 * 1024);
  }

  std::string image_;
  std::uint64_t offset_ = 0;
  std::uint64_t bytes_ = 0;
  std::string label_;
};

// Copies onto it and off it, a copy within it, an erase and a tree, on each
// layout; mtools reads what was written and fsck.fat finds nothing wrong.
TEST_F(HardDiskImage, FilesGoOntoAndOffItAndEveryLayoutStaysClean) {
  const std::string big = Pattern(70000, 1), doc = Pattern(3000, 2);
  for (const DiskLayout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    TearDown();
    SetUp();
    Make(layout);
    fattools::run("mmd -i " + Volume() + " ::OLD");
    Put("DOC.TXT", doc);
    Put("OLD/KEEP.TXT", "kept");
    Put("OLD/a long name.txt", "long");  // stored as A LONG~1.TXT with its long-name entries
    File("d/SRC/A.TXT", "alpha");
    File("d/SRC/SUB/BIG.BIN", big);
    const std::string outside = Outside();

    EXPECT_EQ(Run("XCOPY D:\\SRC C:\\NEW\\ /S"), 0) << Screen();
    EXPECT_EQ(Run("XCOPY C:\\ D:\\OFF\\ /S"), 0) << Screen();
    EXPECT_EQ(Run("COPY C:\\DOC.TXT C:\\NEW\\DOC2.TXT"), 0) << Screen();
    EXPECT_EQ(Run("DEL C:\\OLD\\ALONGN~1.TXT"), 0) << Screen();
    EXPECT_EQ(Run("DIR C:\\"), 0);
    EXPECT_NE(Screen().find("Volume in drive C is " + label_), std::string::npos) << Screen();
    EXPECT_EQ(Run("TREE C:\\"), 0);
    for (const char* shown : {"NEW", "SUB", "OLD"}) {
      EXPECT_NE(Screen().find(shown), std::string::npos) << Screen();
    }

    EXPECT_EQ(Bytes("NEW/A.TXT"), "alpha");
    EXPECT_TRUE(Bytes("NEW/SUB/BIG.BIN") == big);
    EXPECT_TRUE(Bytes("NEW/DOC2.TXT") == doc);
    EXPECT_EQ(Listed("OLD"), "::/OLD/KEEP.TXT\n");
    EXPECT_EQ(Read("d/OFF/OLD/KEEP.TXT"), "kept");
    EXPECT_EQ(Read("d/OFF/OLD/ALONGN~1.TXT"), "long");
    EXPECT_TRUE(Read("d/OFF/DOC.TXT") == doc);
    EXPECT_EQ(Check(), "");
    EXPECT_TRUE(Outside() == outside) << "nothing written outside the volume";
  }
}

// BACKUP of a tree on the image onto 360K diskettes and RESTORE of it into
// the image after the tree is gone: every file comes back whole.
TEST_F(HardDiskImage, BackupOntoDiskettesAndRestoreIntoIt) {
  Make(kLayouts[2]);
  const std::string one = Pattern(300000, 3), two = Pattern(200000, 4);
  fattools::run("mmd -i " + Volume() + " ::WORK");
  fattools::run("mmd -i " + Volume() + " ::WORK/SUB");
  Put("WORK/ONE.DAT", one);
  Put("WORK/SUB/TWO.DAT", two);
  Put("WORK/NOTE.TXT", "note");
  fs::rename(Host("a/DISK1"), Host("a/DISK01"));  // the blank the change makes is DISK02
  Start("x{SWAP A}x");
  ASSERT_EQ(Run("BACKUP C:\\WORK\\*.* A: /S"), 0) << Screen();
  EXPECT_TRUE(Exists("a/DISK02/CONTROL.002")) << "the set takes two diskettes";
  fattools::run("mdeltree -i " + Volume() + " ::WORK");
  kv::Machine::resetForTesting();
  Start("x{SWAP A}x");
  ASSERT_EQ(Run("RESTORE A: C:\\WORK\\*.* /S"), 0) << Screen();
  EXPECT_TRUE(Bytes("WORK/ONE.DAT") == one);
  EXPECT_TRUE(Bytes("WORK/SUB/TWO.DAT") == two);
  EXPECT_EQ(Bytes("WORK/NOTE.TXT"), "note");
  EXPECT_EQ(Check(), "");
}

// A copy that does not fit fails with DOS's message and leaves the volume
// clean; what fitted before it is whole.
TEST_F(HardDiskImage, AFullVolumeRefusesWhatDoesNotFit) {
  Make(kLayouts[0]);
  File("d/FILL.BIN", Pattern(7 * 1024 * 1024, 5));
  File("d/OVER.BIN", Pattern(2 * 1024 * 1024, 6));
  EXPECT_EQ(Run("COPY D:\\FILL.BIN C:\\"), 0) << Screen();
  EXPECT_NE(Run("COPY D:\\OVER.BIN C:\\"), 0);
  EXPECT_NE(Screen().find("Insufficient disk space"), std::string::npos) << Screen();
  EXPECT_TRUE(Bytes("FILL.BIN") == Read("d/FILL.BIN"));
  EXPECT_EQ(Listed(""), "::/FILL.BIN\n");
  EXPECT_EQ(Check(), "");
}

// Files of one COPY fill the volume in turn: the first that does not fit
// stops it with DOS's message, and those before it are whole.
TEST_F(HardDiskImage, ACopyOfManyStopsAtTheFirstThatDoesNotFit) {
  Make(kLayouts[0]);
  for (char name : {'A', 'B', 'C', 'D'}) {
    File(std::string("d/") + name + ".BIN", Pattern(3 * 1024 * 1024, name));
  }
  EXPECT_NE(Run("COPY D:\\*.BIN C:\\"), 0);
  EXPECT_NE(Screen().find("Insufficient disk space - C:\\C.BIN"), std::string::npos) << Screen();
  EXPECT_TRUE(Bytes("A.BIN") == Read("d/A.BIN"));
  EXPECT_TRUE(Bytes("B.BIN") == Read("d/B.BIN"));
  EXPECT_EQ(Listed(""), "::/A.BIN\n::/B.BIN\n");
  EXPECT_EQ(Check(), "");
}

// Killed at random moments of an XCOPY onto it, the volume is clean or
// fsck.fat repairs it, and what was on it before is intact.
TEST_F(HardDiskImage, KilledWhileWritingItStaysRepairable) {
  Make(kLayouts[0]);
  Put("KEEP.BIN", Pattern(40000, 7));
  for (int i = 0; i < 200; ++i) {
    File("d/SRC/S" + std::to_string(i % 4) + "/F" + std::to_string(i) + ".BIN",
         Pattern(8000 + i * 100, i));
  }
  const std::string pristine = fattools::readBytes(image_, 0, fs::file_size(image_));
  std::mt19937 random(29);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    std::ofstream(image_, std::ios::binary) << pristine;
    kv::Machine::resetForTesting();
    Start();
    std::string program = std::string(KV_BIN_DIR) + "/kvcommand";
    std::string line = "XCOPY D:\\SRC C:\\R\\ /S";
    char* argv[] = {const_cast<char*>("COMMAND.COM"), const_cast<char*>("/C"), line.data(),
                    nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // Its start takes a few milliseconds and the whole copy about thirty.
    ::usleep(static_cast<useconds_t>(2000 + random() % 28000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (std::string said = Check(); !said.empty()) {
      std::string copy = Host("repair.img").string();
      std::ofstream(copy, std::ios::binary) << fattools::readBytes(image_, offset_, bytes_);
      fattools::run("fsck.fat -a " + copy + " >/dev/null 2>&1; true");
      EXPECT_EQ(fattools::check(copy), "") << said;
    }
    EXPECT_TRUE(Bytes("KEEP.BIN") == Pattern(40000, 7));
  }
}

// A damaged volume (a file's name blanked) is read where it is intact and
// never written: DOS's write-protect error, the image byte for byte as it was.
TEST_F(HardDiskImage, ADamagedVolumeIsReadAndNeverWritten) {
  Make(kLayouts[2]);
  Put("INTACT.TXT", "intact");
  Put("BLANK.TXT", "blank");
  std::string volume = fattools::readBytes(image_, offset_, bytes_);
  fattools::patch(image_, offset_ + volume.find("BLANK   TXT"), std::string(11, ' '));
  const std::string before = fattools::readBytes(image_, 0, fs::file_size(image_));
  File("d/NEW.TXT", "new");
  Start("FF");
  EXPECT_NE(Run("COPY D:\\NEW.TXT C:\\"), 0);
  EXPECT_NE(Screen().find("Write protect error writing drive C"), std::string::npos) << Screen();
  EXPECT_NE(Run("DEL C:\\INTACT.TXT"), 0);
  EXPECT_EQ(Run("COPY C:\\INTACT.TXT D:\\"), 0) << Screen();
  EXPECT_EQ(Read("d/INTACT.TXT"), "intact");
  EXPECT_TRUE(fattools::readBytes(image_, 0, fs::file_size(image_)) == before);
  EXPECT_EQ(kv::machine().dos.drives[2].damaged, 1);
}

// The image is held as a diskette image is: while someone else has it
// locked a machine finds the drive not ready and writes nothing, and while
// the machine holds it no one else locks it.
TEST_F(HardDiskImage, OneMachineAtATimeHoldsIt) {
  Make(kLayouts[0]);
  File("d/NEW.TXT", "new");
  const std::string before = fattools::readBytes(image_, 0, fs::file_size(image_));
  // A machine of its own, started while the image is locked: DOS's question,
  // answered F.
  const std::string dump = Host("dump").string();
  fs::create_directories(dump);
  fattools::run("flock -x " + image_ + " sh -c '" + "KV_KEYS=F KV_SCREEN_DUMP=" + dump +
                " KV_DRIVES=\"" + drives_ + "\" " + KV_BIN_DIR +
                "/kvcommand /C \"COPY D:\\\\NEW.TXT C:\\\\\"; echo $? >" + Host("status").string() +
                "'");
  EXPECT_NE(Read("status"), "0\n");
  EXPECT_NE(Read("dump/final.txt").find("Not ready error writing drive C"), std::string::npos)
      << Read("dump/final.txt");
  EXPECT_TRUE(fattools::readBytes(image_, 0, fs::file_size(image_)) == before);
  Start();
  dos::find_t found{};
  EXPECT_EQ(dos::_dos_findfirst("C:\\*.*", 0, &found), 18u);  // an empty volume, now held
  int status = 0;
  fattools::run("flock -n " + image_ + " true", &status);
  EXPECT_NE(status, 0) << "held by this machine";
}

}  // namespace

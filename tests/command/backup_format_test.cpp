#include <gmock/gmock.h>

#include "backup_test_support.h"
// The host's FAT tools after the test support.
#include "tests/support/fat_tools.h"

namespace backuptest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::size_t k360Bytes = 368640;
constexpr std::size_t k144Bytes = 1474560;

class BackupFormatTest : public BackupTest {
 protected:
  // B: an image: drive on a file of zero bytes, never formatted.
  std::string ZeroImage(std::size_t bytes) {
    std::string image = Host("b/ZERO.IMG");
    std::ofstream(image, std::ios::binary) << std::string(bytes, '\0');
    b_drive_ = "image:" + image;
    return image;
  }

  void PutFiles() const {
    Put("c/WORK/LETTER.TXT", Pattern(3000, 1), {1991, 3, 14, 10, 20, 30});
    Put("c/BIG.BIN", Pattern(120000, 2), {1992, 6, 1, 8, 0, 0}, kArchive);
  }
};

// /F formats a zero-filled image for its kind; the set restores and the
// host's tools read a sound volume.
TEST_F(BackupFormatTest, FormatsAnUnformattedImageOfEachKind) {
  for (std::size_t bytes : {k144Bytes, k360Bytes}) {
    SCOPED_TRACE(bytes);
    fs::remove_all(Host("c"));
    fs::remove_all(Host("d"));
    fs::create_directories(Host("d"));
    PutFiles();
    std::string image = ZeroImage(bytes);
    Outcome backup = Command("BACKUP C:\\ B: /S /F", "x");
    ASSERT_EQ(backup.status, 0) << backup.screen;
    EXPECT_THAT(backup.screen, HasSubstr("Formatting...\nFormat complete\n"));
    EXPECT_EQ(fs::file_size(image), bytes);
    EXPECT_EQ(fattools::check(image), "");
    std::string listing = fattools::run("mdir -i " + image + " ::");
    EXPECT_THAT(listing, HasSubstr("CONTROL  001"));
    EXPECT_THAT(listing, HasSubstr("BACKUP   001"));

    Outcome restore = Command("RESTORE B: D:\\ /S", "x");
    ASSERT_EQ(restore.status, 0) << restore.screen;
    EXPECT_EQ(Read("d/WORK/LETTER.TXT"), Read("c/WORK/LETTER.TXT"));
    EXPECT_EQ(Read("d/BIG.BIN"), Read("c/BIG.BIN"));
  }
}

// Without /F the image stays a drive DOS finds not ready; with it, an image
// the host keeps read-only or a damaged one is never written.
TEST_F(BackupFormatTest, WritesNoImageItMayNot) {
  PutFiles();
  std::string zero = ZeroImage(k360Bytes);
  Outcome plain = Command("BACKUP C:\\ B:", "xa");
  EXPECT_THAT(plain.screen, HasSubstr("Not ready error reading drive B"));
  EXPECT_THAT(plain.screen, Not(HasSubstr("Formatting")));
  EXPECT_TRUE(Read("b/ZERO.IMG") == std::string(k360Bytes, '\0'));

  // The superuser writes whatever the permissions say: no read-only file to be had.
  if (::geteuid() != 0) {
    ::chmod(zero.c_str(), 0444);
    Outcome read_only = Command("BACKUP C:\\ B: /F", "x");
    EXPECT_EQ(read_only.status, 4) << read_only.screen;
    EXPECT_THAT(read_only.screen,
                HasSubstr("Attempted write-protect violation\nFormat terminated"));
    EXPECT_TRUE(Read("b/ZERO.IMG") == std::string(k360Bytes, '\0'));
  }

  // A volume whose one file's chain goes round.
  std::string damaged = fattools::makeImage(Host("b/LOOP.IMG"), "360");
  std::ofstream(Host("src.bin"), std::ios::binary) << Pattern(5000, 3);
  fattools::run("mcopy -i " + damaged + " " + Host("src.bin") + " ::LOOP.TXT");
  fattools::setFatEntry(damaged, 6, 2);
  const std::string before = Read("b/LOOP.IMG");
  b_drive_ = "image:" + damaged;
  Outcome on_damaged = Command("BACKUP C:\\ B: /F", "xa");
  EXPECT_NE(on_damaged.status, 0) << on_damaged.screen;
  EXPECT_THAT(on_damaged.screen, Not(HasSubstr("Formatting")));
  EXPECT_TRUE(Read("b/LOOP.IMG") == before);
}

// A box's directory diskette has no sectors to format: /F leaves it as it is.
TEST_F(BackupFormatTest, LeavesADirectoryDisketteAsItIs) {
  PutFiles();
  Outcome backup = Command("BACKUP C:\\ A: /F", "x");
  ASSERT_EQ(backup.status, 0) << backup.screen;
  EXPECT_THAT(backup.screen, Not(HasSubstr("Formatting")));
  EXPECT_TRUE(Exists("a/DISK01/CONTROL.001"));
}

}  // namespace
}  // namespace backuptest

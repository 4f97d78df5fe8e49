#include <gmock/gmock.h>

#include "backup_test_support.h"
// The host's FAT tools after the test support.
#include "tests/support/fat_tools.h"

namespace backuptest {
namespace {

// B: holds an image whose LOOP.TXT chain goes round: BACKUP names it, passes
// over it, and the set restores every other file whole.
TEST_F(BackupTest, AnUnreadableSourceIsNamedPassedOverAndTheRestRestores) {
  fs::remove_all(Host("b"));
  fs::create_directories(Host("b"));
  std::string image = fattools::makeImage(Host("b/DISK.IMG"), "360");
  const std::pair<const char*, std::string> files[] = {{"FIRST.TXT", Pattern(3000, 1)},
                                                       {"LOOP.TXT", Pattern(5000, 2)},
                                                       {"LAST.TXT", Pattern(700, 3)}};
  for (const auto& [name, bytes] : files) {
    std::ofstream(Host("src.bin"), std::ios::binary) << bytes;
    fattools::run("mcopy -i " + image + " " + Host("src.bin") + " ::" + name);
  }
  // 360K clusters hold 1,024 bytes: FIRST.TXT takes 2 to 4, LOOP.TXT 5 to 9.
  fattools::setFatEntry(image, 9, 5);
  Outcome backup = Command("BACKUP B:\\ A:", "x");
  EXPECT_EQ(backup.status, 4) << backup.screen;
  EXPECT_THAT(backup.screen,
              ::testing::HasSubstr("*** Unable to read B:\\LOOP.TXT ***\n\\LAST.TXT"));
  EXPECT_TRUE(fs::exists(Host("a/DISK01/CONTROL.001")));

  Outcome restore = Command("RESTORE A: C:\\", "x");
  ASSERT_EQ(restore.status, 0) << restore.screen;
  EXPECT_EQ(Read("c/FIRST.TXT"), files[0].second);
  EXPECT_EQ(Read("c/LAST.TXT"), files[2].second);
  EXPECT_FALSE(fs::exists(Host("c/LOOP.TXT")));
}

}  // namespace
}  // namespace backuptest

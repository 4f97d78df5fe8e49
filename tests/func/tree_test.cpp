// The machine's header goes first: the host's <sys/stat.h>, which gtest
// pulls in, defines macros that clash with its names.
// clang-format off
#include "platform/dos.h"
// clang-format on

#include "func/tree/tree.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "func/state.h"
#include "tests/support/test_machine.h"

namespace {

// Class k covers the eight table places from 8k to 8k + 7: 'H' is class 2 and gives 16 to 23.
// Codes are case-sensitive, and an unknown one yields -1, 0, 0.
TEST(DosAttrCheck, SelectsTheClassOfTheCode) {
  struct Case {
    char code;
    short pos, start, end;
  };
  const Case cases[] = {{'N', 0, 0, 7},   {'R', 1, 8, 15},  {'H', 2, 16, 23}, {'S', 3, 24, 31},
                        {'D', 4, 32, 39}, {'A', 5, 40, 47}, {' ', 6, 48, 55}, {'X', -1, 0, 0},
                        {'r', -1, 0, 0},  {'\0', -1, 0, 0}};
  for (const Case& c : cases) {
    dos_attr_type[0] = c.code;
    // Starting at 99 shows that the three results are written for unknown codes as well.
    short pos = 99, start = 99, end = 99;
    DosAttrCheck(&pos, &start, &end);
    EXPECT_EQ(pos, c.pos) << c.code;
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

TEST(AttributeClasses, TableContents) {
  // A letter's place in the code string is its index in the descriptions: R is at 1, as is "Read
  // Only". A change to one table needs the same change in the other.
  EXPECT_STREQ(dos_attr_val_code, "NRHSDA ");
  EXPECT_STREQ(dos_attr_val_desc[1], "Read Only");
  EXPECT_STREQ(dos_attr_val_desc[4], "Sub Directories");
  EXPECT_STREQ(dos_attr_val_desc[6], "All Files");
  const short hidden[8] = {0x02, 0x03, 0x06, 0x07, 0x22, 0x23, 0x26, 0x27};
  // 16 is the first place of class 2, hidden files.
  for (int i = 0; i < 8; i++) EXPECT_EQ(dos_attr_val_hex[16 + i], hidden[i]);
  EXPECT_EQ(dos_attr_val_hex[49], 0x27);
  EXPECT_EQ(dos_attr_val_hex[56], 0);
}

class SetDosEnvTest : public test::MachineTest {
 protected:
  // dos_dir is emptied because SetDosEnv() derives it only while it is empty; a value left by an
  // earlier test would otherwise stay.
  void SetUp() override {
    Start();
    dos_dir[0] = '\0';
  }
};

TEST_F(SetDosEnvTest, ReadsTheHomeDriveAndDirectory) {
  test::MakeDirs(drive_c_ + "/WORK/LETTERS");
  ASSERT_EQ(dos::chdir("C:\\WORK\\LETTERS"), 0);
  // These values differ from the expected ones, so each check proves that SetDosEnv() wrote the
  // field. The 'R' must give way to the blank code, whose class 6 spans 48 to 55.
  env_page = env_down = env_page_num = -1;
  dir_bytes = 77;
  dos_attr_type[0] = 'R';
  SetDosEnv();
  EXPECT_EQ(old_drive, 3);
  EXPECT_STREQ(cur_dir, "C:\\WORK\\LETTERS");
  EXPECT_EQ(dir_bytes, 0u);
  EXPECT_EQ(dos_attr_type[0], ' ');
  EXPECT_EQ(dos_pos, 6);
  EXPECT_EQ(dos_start, 48);
  EXPECT_EQ(dos_end, 55);
  EXPECT_EQ(env_page, 22);
  EXPECT_EQ(env_down, 0);
  EXPECT_EQ(env_page_num, 300);
  dos::diskfree_t df;
  ASSERT_EQ(dos::_dos_getdiskfree(3, &df), 0u);
  EXPECT_EQ(cluster_size, static_cast<std::uint32_t>(df.sectors_per_cluster) * df.bytes_per_sector);
  EXPECT_GT(cluster_size, 0u);
  EXPECT_EQ(dos::_getdrive(), 3);
}

// Rounding room to clusters needs a cluster size even when DOS cannot tell it.
TEST_F(SetDosEnvTest, ADriveWithoutFiguresStillHasAClusterSize) {
  const kvtest::TempTree tree("kvfunc");
  const std::string& box = tree.path();  // a diskette drive with no diskette
  kv::Machine::resetForTesting();
  setenv("KV_DRIVES", ("A=floppy:1.44M:" + box).c_str(), 1);
  dos::diskfree_t df;
  ASSERT_NE(dos::_dos_getdiskfree(1, &df), 0u);
  ASSERT_EQ(dos::_getdrive(), 1);
  // Zero stands for a size not yet known, which falls back to 512. A size that is already set,
  // such as 2048 below, survives a failed query.
  cluster_size = 0;
  SetDosEnv();
  EXPECT_EQ(cluster_size, 512u);
  cluster_size = 2048;
  SetDosEnv();
  EXPECT_EQ(cluster_size, 2048u) << "the last known size is kept";
}

TEST_F(SetDosEnvTest, TheRootOfTheDrive) {
  SetDosEnv();
  EXPECT_STREQ(cur_dir, "C:\\");
}

TEST_F(SetDosEnvTest, DosDirectoryFromComspec) {
  struct Case {
    const char* comspec;
    const char* dos_dir;
  };
  // The directory is the text before the second backslash, so deeper levels are dropped:
  // C:\DOS\V5\COMMAND.COM gives C:\DOS. With fewer than two backslashes the result is empty.
  const Case cases[] = {
      {"C:\\DOS\\COMMAND.COM", "C:\\DOS"},
      {"C:\\DOS\\V5\\COMMAND.COM", "C:\\DOS"},
      {"C:\\COMMAND.COM", ""},
      {"COMMAND.COM", ""},
  };
  for (const Case& c : cases) {
    setenv("COMSPEC", c.comspec, 1);
    dos_dir[0] = '\0';
    SetDosEnv();
    EXPECT_STREQ(dos_dir, c.dos_dir) << c.comspec;
  }
  // The second backslash counts only within the first 51 characters.
  const std::string longest = "C:\\" + std::string(47, 'D');
  setenv("COMSPEC", (longest + "\\X.COM").c_str(), 1);
  dos_dir[0] = '\0';
  SetDosEnv();
  EXPECT_EQ(std::string(dos_dir), longest);
  setenv("COMSPEC", ("C:\\" + std::string(48, 'D') + "\\X.COM").c_str(), 1);
  dos_dir[0] = '\0';
  SetDosEnv();
  EXPECT_STREQ(dos_dir, "");
}

// The second COMSPEC is ignored because dos_dir is no longer empty. Tests that want a new value
// clear it first.
TEST_F(SetDosEnvTest, TheDosDirectoryIsDerivedOnlyOnce) {
  setenv("COMSPEC", "C:\\DOS\\COMMAND.COM", 1);
  SetDosEnv();
  setenv("COMSPEC", "D:\\OTHER\\COMMAND.COM", 1);
  SetDosEnv();
  EXPECT_STREQ(dos_dir, "C:\\DOS");
}

}  // namespace

// The machine's header goes first: the host's <sys/stat.h>, which gtest
// pulls in, defines macros that clash with its names.
// clang-format off
#include "platform/dos.h"
// clang-format on

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "func/state.h"
#include "func/tree/tree.h"
#include "tests/support/test_machine.h"

namespace {

// An entry not in use reads as fifty braces, and Listed() takes a leading brace as the end of the
// list.
const std::string kBraces(50, '{');

// The text may have at most 50 characters: with more, the unsigned subtraction wraps around and
// the string constructor throws.
std::string Padded(const std::string& text) { return text + std::string(50 - text.size(), ' '); }

// Each test builds directories on the host side of drive C, runs the scan and reads the result
// back from filepath. Entries 0 to 190 form the list; entry 191 holds a marker, so that a write
// past the end of the list shows.
class TreeScanTest : public test::MachineTest {
 protected:
  // Start() has to come first, because SetDosEnv() reads the current drive and directory of the
  // machine it sets up.
  void SetUp() override {
    Start();
    SetDosEnv();
    std::memset(filepath[191], 'X', 50);
    filepath[191][50] = '\0';
  }

  // The entries in use, trimmed, in list order.
  static std::vector<std::string> Listed() {
    // Takes 50 bytes of each entry rather than stopping at a NUL. An entry of blanks becomes an
    // empty string, since npos + 1 is 0.
    std::vector<std::string> listed;
    for (int i = 0; i < 191 && filepath[i][0] != '{'; i++) {
      std::string entry(filepath[i], 50);
      listed.push_back(entry.substr(0, entry.find_last_not_of(' ') + 1));
    }
    return listed;
  }

  // Paths are given with forward slashes relative to drive C. Parents are made as well: "A/B"
  // alone yields both C:\A and C:\A\B.
  void Dirs(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) test::MakeDirs(drive_c_ + "/" + p);
  }
};

TEST_F(TreeScanTest, SortsEachParentAgainstItsSubDirectories) {
  Dirs({"DOS/UTIL", "GAMES", "AB", "A/B"});
  test::WriteFile(drive_c_ + "/DOS/FILE.TXT", "x");
  test::WriteFile(drive_c_ + "/ROOT.TXT", "x");
  // Drives are numbered from 1 for A, so 3 is drive C.
  Reset_Drive(3);
  const std::vector<std::string> expected = {"C:\\",    "C:\\AB",        "C:\\A",    "C:\\A\\B",
                                             "C:\\DOS", "C:\\DOS\\UTIL", "C:\\GAMES"};
  EXPECT_EQ(Listed(), expected);
  for (int i = 0; i < 7; i++) {
    // Compares 51 bytes, so the blank padding up to position 50 and the NUL after it are checked
    // along with the path.
    EXPECT_EQ(std::string(filepath[i], 51), Padded(expected[i]) + '\0') << i;
  }
  for (int i = 7; i < 191; i++) EXPECT_EQ(std::string(filepath[i]), kBraces) << i;
  EXPECT_EQ(std::string(filepath[191], 50), std::string(50, 'X')) << "entry 191 is never written";
  EXPECT_EQ(tree_cut, 0);
}

TEST_F(TreeScanTest, LeavesOutHiddenAndArchivedDirectoriesAndKeepsLongNames) {
  // LONGNAME.EXT has the full eight and three characters of a DOS name. The INSIDE directories
  // show that leaving out a directory also leaves out what lies below it.
  Dirs({"LONGNAME.EXT/SUB", ".HIDDEN/INSIDE", "ARCHIVE/INSIDE", "PLAIN"});
  ASSERT_EQ(dos::_dos_setfileattr("C:\\ARCHIVE", dos::_A_ARCH), 0u);
  unsigned attrib = 0;
  ASSERT_EQ(dos::_dos_getfileattr("C:\\ARCHIVE", &attrib), 0u);
  Reset_Drive(3);
  std::vector<std::string> expected = {"C:\\", "C:\\LONGNAME.EXT", "C:\\LONGNAME.EXT\\SUB",
                                       "C:\\PLAIN"};
  if ((attrib & dos::_A_ARCH) == 0) {
    // The host cannot keep the bit, so the directory reads as a plain one.
    expected.insert(expected.begin() + 1, {"C:\\ARCHIVE", "C:\\ARCHIVE\\INSIDE"});
  }
  EXPECT_EQ(Listed(), expected);
}

TEST_F(TreeScanTest, RestoresTheHomeDirectoryAndClearsTheFields) {
  Dirs({"WORK", "OTHER/DEEP"});
  ASSERT_EQ(dos::chdir("C:\\WORK"), 0);
  // SetUp() ran this while the root was current. It runs again so that cur_dir holds C:\WORK, the
  // directory the scan has to come back to.
  SetDosEnv();
  // The directory field, the change flag and columns 4 to 76 of row 29 get values that differ from
  // the cleared state, so the checks below can tell that the scan reset them.
  std::memset(search_dir, 'Q', 50);
  dir_change = 1;
  Paint(29, 4, std::string(73, '#'));
  Reset_Drive(3);
  EXPECT_EQ(dos::_getdrive(), 3);
  EXPECT_STREQ(cur_dir, "C:\\WORK");
  char now[80];
  dos::_getdcwd(3, now, 80);
  EXPECT_STREQ(now, "C:\\WORK");
  EXPECT_EQ(std::string(search_dir, 50), std::string(50, ' '));
  EXPECT_EQ(dir_change, 0);
  EXPECT_EQ(Row(29, 4, 73), std::string(73, ' ')) << "the progress row is left clear";
  EXPECT_EQ(env_page_num, 300);
}

TEST_F(TreeScanTest, ProgressMessage) {
  ResetEnv(2, 29);
  EXPECT_EQ(Row(29, 19, 44), "Now Updating New Directory Information . . .");
  EXPECT_EQ(Colour(29, 19), htclr);
  // The text has 44 characters from column 19, so it ends in column 62. Columns 18 and 63 must
  // stay unwritten.
  EXPECT_FALSE(Present(29, 18));
  EXPECT_FALSE(Present(29, 63));
}

TEST_F(TreeScanTest, ALevelWiderThanTheLevelListIsScannedWhole) {
  std::vector<std::string> dirs;
  // Three-digit numbers keep the text order equal to the numeric order, D100 to D179.
  for (int i = 0; i < 80; i++) dirs.push_back("D" + std::to_string(100 + i));
  dirs.push_back("D179/LAST");  // found by the second batch of the level
  dirs.push_back("D100/FIRST");
  Dirs(dirs);
  Reset_Drive(3);
  const std::vector<std::string> listed = Listed();
  // The root, 80 directories on the first level and 2 below them make 83. FIRST shifts what
  // follows by one, so D179 is at 1 + 79 + 1 = 81.
  ASSERT_EQ(listed.size(), 83u);
  EXPECT_EQ(listed[1], "C:\\D100");
  EXPECT_EQ(listed[2], "C:\\D100\\FIRST");
  EXPECT_EQ(listed[81], "C:\\D179");
  EXPECT_EQ(listed[82], "C:\\D179\\LAST");
  EXPECT_EQ(tree_cut, 0);
}

// 190 directories and the root fill the list exactly: nothing is missing.
TEST_F(TreeScanTest, AFullListIsNotACutList) {
  std::vector<std::string> dirs;
  for (int i = 0; i < 19; i++) {
    for (int j = 0; j < 9; j++)
      dirs.push_back("T" + std::to_string(10 + i) + "/S" + std::to_string(j));
  }
  Dirs(dirs);  // 19 + 171 = 190
  Reset_Drive(3);
  // 191 is the capacity of the list. Reaching it must not set tree_cut; that takes a directory
  // which found no place.
  EXPECT_EQ(Listed().size(), 191u);
  EXPECT_EQ(tree_cut, 0);
  EXPECT_EQ(Row(29, 4, 73), std::string(73, ' '));
}

TEST_F(TreeScanTest, ADriveLargerThanTheListIsCutAndSaysSo) {
  std::vector<std::string> dirs;
  for (int i = 0; i < 12; i++) {
    for (int j = 0; j < 30; j++)
      dirs.push_back("T" + std::to_string(10 + i) + "/S" + std::to_string(10 + j));
  }
  Dirs(dirs);  // 12 + 360 directories
  Reset_Drive(3);
  const std::vector<std::string> listed = Listed();
  ASSERT_EQ(listed.size(), 191u);
  EXPECT_EQ(listed[0], "C:\\");
  EXPECT_EQ(listed[1], "C:\\T10");
  // The backslash is appended because that is the order the list is sorted by. The root is left
  // out of the comparison: it already ends in a backslash, and a second one would sort after the
  // 'T' of C:\T10.
  for (size_t i = 1; i + 1 < listed.size(); i++) {
    EXPECT_LT(listed[i] + "\\", listed[i + 1] + "\\") << "sorted at " << i;
  }
  // Breadth first: every top-level directory is listed before the list fills.
  for (int i = 0; i < 12; i++) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), "C:\\T" + std::to_string(10 + i)),
              listed.end());
  }
  EXPECT_EQ(std::string(filepath[191], 50), std::string(50, 'X'));
  EXPECT_EQ(tree_cut, 1);
  EXPECT_EQ(Row(29, 21, 40), "Only Part Of This Drive's Tree Is Listed");
  EXPECT_EQ(Colour(29, 21), htclr);

  // At start-up (htclr equal to bclr) nothing is written on the unbuilt screen.
  Paint(29, 4, std::string(73, '#'));
  htclr = bclr;
  Reset_Drive(3);
  // The flag does not depend on the message: the cut is still recorded when the row stays blank.
  EXPECT_EQ(tree_cut, 1);
  EXPECT_EQ(Row(29, 4, 73), std::string(73, ' '));
}

TEST_F(TreeScanTest, PathsLongerThanAnEntryAreLeftOutWithTheirSubTree) {
  const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE";  // C:\ + 44 = 47
  // The parent path takes 47 positions, so \XY brings it to 50 and just fits, while \TOOLONG
  // brings it to 55. BELOW must vanish with it, and KEPT shows that the scan goes on afterwards.
  Dirs({deep + "/XY", deep + "/Z", deep + "/TOOLONG/BELOW", "KEPT"});
  Reset_Drive(3);
  const std::string dos = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE";
  const std::vector<std::string> expected = {"C:\\",
                                             "C:\\AAAAAAAA",
                                             "C:\\AAAAAAAA\\BBBBBBBB",
                                             "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC",
                                             "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD",
                                             dos,
                                             dos + "\\XY",  // all 50 positions
                                             dos + "\\Z",   // 49
                                             "C:\\KEPT"};
  EXPECT_EQ(Listed(), expected);
  // A path of 50 characters leaves no blank padding; the NUL stands in byte 51.
  EXPECT_EQ(std::string(filepath[6], 51), dos + "\\XY" + '\0');
  // A path that is too long counts as a cut too, although the list has plenty of free entries.
  EXPECT_EQ(tree_cut, 1);
}

TEST_F(TreeScanTest, ADriveThatDoesNotAnswerListsOnlyItsRoot) {
  const kvtest::TempTree tree("kvfunc");
  const std::string& box = tree.path();
  kv::Machine::resetForTesting();
  // Drive A gets no diskette, while C keeps its directory so that there is a home to return to.
  setenv("KV_DRIVES", ("C=" + drive_c_ + ";A=floppy:1.44M:" + box).c_str(), 1);
  Dirs({"HOME"});
  ASSERT_EQ(dos::chdir("C:\\HOME"), 0);
  SetDosEnv();
  Reset_Drive(1);
  // The root entry does not depend on the drive answering, so the list is not empty even here.
  EXPECT_EQ(Listed(), std::vector<std::string>{"A:\\"});
  EXPECT_EQ(dos::_getdrive(), 3);
  EXPECT_STREQ(cur_dir, "C:\\HOME");
}

// Run apart as an ordinary user, for whom permissions count.
TEST_F(TreeScanTest, ADirectoryThatCannotBeReadIsSkippedWithItsSubTree) {
  Dirs({"LOCKED/INNER/DEEPER", "OPEN/INNER"});
  // The child may run under another user id, which still has to be able to enter the drive's own
  // directory.
  ASSERT_EQ(chmod(drive_c_.c_str(), 0755), 0);
  ASSERT_EQ(chmod((drive_c_ + "/LOCKED").c_str(), 0), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Permission bits do not stop root, so a root child first gives up its rights. Exit status 2
    // means that this failed, 1 that the list differed and 0 that it matched. _exit() keeps the
    // child from running the test program's own exit handling.
    if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
    Reset_Drive(3);
    // LOCKED itself is listed, because its name comes from reading the root; what it contains
    // cannot be read.
    const std::vector<std::string> expected = {"C:\\", "C:\\LOCKED", "C:\\OPEN", "C:\\OPEN\\INNER"};
    _exit(Listed() == expected ? 0 : 1);
  }
  int child_status = 0;
  waitpid(child, &child_status, 0);
  // Restored before the assertions below, since a failing ASSERT leaves the test at once.
  chmod((drive_c_ + "/LOCKED").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(child_status));
  EXPECT_EQ(WEXITSTATUS(child_status), 0);
}

TEST(TreeEntrySlash, AddsAndRemovesTheSortingBackslash) {
  struct Case {
    std::string entry;   // 51 bytes
    std::string added;   // the text AddSlash leaves
    std::string undone;  // UnSlash of that, 51 bytes
  };
  const std::string forty_nine(49, 'N');
  const std::string fifty(50, 'F');
  // In order: a plain path; the root, which gets no second backslash; a path ended early by a NUL
  // with braces behind it; 49 characters, where the backslash takes position 50; 50 characters,
  // which leave no room for one; and a blank entry, which becomes empty.
  const Case cases[] = {
      {Padded("C:\\DOS") + '\0', "C:\\DOS\\", Padded("C:\\DOS") + ' '},
      {Padded("C:\\") + '\0', "C:\\", Padded("C:\\") + ' '},
      {std::string("C:\\DOS\0{{{", 10) + std::string(41, '{'), "C:\\DOS\\",
       Padded("C:\\DOS") + ' '},
      {forty_nine + " " + '\0', forty_nine + "\\", forty_nine + "  "},
      {fifty + '\0', fifty, fifty + ' '},
      {std::string(50, ' ') + '\0', "", std::string(51, ' ')},
  };
  for (const Case& c : cases) {
    char entry[51];
    std::memcpy(entry, c.entry.data(), 51);
    AddSlash(entry, 51);
    EXPECT_EQ(std::string(entry), c.added) << c.entry;
    // Works on what AddSlash left. It pads with blanks through byte 51, so no NUL remains and the
    // result has to be compared by length.
    UnSlash(entry, 51);
    EXPECT_EQ(std::string(entry, 51), c.undone) << c.entry;
  }
}

}  // namespace

// The backup line, where it leaves the drives, and the recount of a
// one-level backup that the estimator is given.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exec_machine.h"
#include "func/exec/exec.h"

namespace exectest {
namespace {

class BackupTest : public ExecMachine {
 protected:
  void SetUp() override { Start(); }

  // Goes through the steps of a hand-over: fields filled and terminated, the line blanked, the
  // builder run. The final StrTerm cuts the blanks behind the line so that it can be returned as a
  // string. The DOS directory is set first because the line begins with it.
  static std::string Build(const char* from_dir, const char* from_file, short sub,
                           const char* dos) {
    std::strcpy(dos_dir, dos);
    Fields("0", "C:", from_dir, from_file, sub, "A:", "", "");
    Terminated();
    StrBlank(work_str, 1, 128);
    BackBuild();
    short last;
    StrTerm(work_str, 128, &last);
    return work_str;
  }
};

TEST_F(BackupTest, Lines) {
  // Fills the 50-column file field to its last position, leaving no blank behind the name.
  const std::string k50(50, 'N');
  struct Case {
    const char *from_dir, *from_file;
    short sub;
    const char* dos;
    std::string line;
  } const cases[] = {
      {"WORK", "*.*", 1, "C:\\DOS", "C:\\DOS\\BACKUP C:\\WORK\\*.* A: /S"},
      {"", "", 0, "C:\\DOS", "C:\\DOS\\BACKUP C:\\ A:"},
      {"", "*.*", 1, "", "\\BACKUP C:\\*.* A: /S"},
      {"WORK\\", "*.TXT", 1, "C:\\DOS", "C:\\DOS\\BACKUP C:\\WORK\\*.TXT A: /S"},
      {"WORK\\SUB", k50.c_str(), 0, "C:\\DOS", "C:\\DOS\\BACKUP C:\\WORK\\SUB\\" + k50 + " A:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A directory that already ends in a backslash gets no second one, while an empty DOS
    // directory still leaves the backslash before BACKUP.
    EXPECT_EQ(Build(c.from_dir, c.from_file, c.sub, c.dos), c.line);
    EXPECT_EQ(line_over, 0);
  }
}

TEST_F(BackupTest, TheDosDirectoryIsLeftCurrentAndShown) {
  fs::create_directories(root_ / "d/DOS");
  Build("WORK\\SUB", "*.*", 1, "D:\\DOS");
  // Drives count from 1 for A:, so 4 is D:.
  EXPECT_EQ(dos::_getdrive(), 4);
  EXPECT_EQ(CurrentDir(4), "D:\\DOS");
  EXPECT_EQ(Row(15, 22, 40), "D:\\DOS");
  EXPECT_EQ(lchr, lchr_sv);

  // Without a DOS directory nothing is changed and nothing is read back.
  ChangeDriveHome(3);
  Build("WORK\\SUB", "*.*", 1, "");
  EXPECT_EQ(dos::_getdrive(), 3);
  EXPECT_STREQ(dos_dir, "");
}

TEST_F(BackupTest, AOneLevelBackupIsRecountedOverTheWholeDirectory) {
  File("c/WORK/A.TXT", std::string(100, 'a'));
  File("c/WORK/B.DOC", std::string(5000, 'b'));
  File("c/WORK/SUB/C.TXT", std::string(3000, 'c'));
  dos::diskfree_t c_drive;
  ASSERT_EQ(dos::_dos_getdiskfree(3, &c_drive), 0u);
  const std::uint32_t cluster = c_drive.sectors_per_cluster * c_drive.bytes_per_sector;
  const std::uint32_t on_c =
      ((100 + cluster - 1) / cluster + (5000 + cluster - 1) / cluster) * cluster;
  // 100 bytes take one sector of 512, and 5000 take ten, 5120. B.DOC counts although the pattern
  // is *.TXT; the 3000 bytes in SUB do not.
  const std::uint32_t on_a = 512 + 5120;  // one-sector clusters

  struct Case {
    const char* from_dir;
    short sub;
    bool recounted;
  } const cases[] = {{"WORK", 0, true}, {"WORK", 1, false}, {"WORK\\SUB", 0, false}};
  // The recount is due for a single directory name without /S. With /S, or with a path of two
  // names, the totals stay as they were.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from_dir) + (c.sub ? " /S" : ""));
    // Marker values that no count of these files gives, so finding them afterwards proves that no
    // recount was made.
    from_copy_bytes = 777;
    to_copy_bytes = 888;
    Build(c.from_dir, "*.TXT", c.sub, "C:\\DOS");
    if (c.recounted) {
      EXPECT_EQ(from_copy_bytes, on_c);
      EXPECT_EQ(to_copy_bytes, on_a);
      // The recount leaves the directory field holding a full path with its drive, not the bare
      // name it was given.
      EXPECT_STREQ(search_dir, "C:\\WORK");
    } else {
      EXPECT_EQ(from_copy_bytes, 777u);
      EXPECT_EQ(to_copy_bytes, 888u);
    }
  }
}

}  // namespace
}  // namespace exectest

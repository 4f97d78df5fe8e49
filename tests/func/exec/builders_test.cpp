// The command lines and to paths the builders compose, and where they leave
// the current drive and directory.
#include <cstring>
#include <string>

#include "exec_machine.h"
#include "func/exec/exec.h"

namespace exectest {
namespace {

const std::string k50(50, 'N');  // a name that fills its field

// One set of input fields with the line they must give. The code picks the builder in Build, and
// to_path is compared for codes 2 and 3 alone.
struct LineCase {
  const char* what;
  const char* code;
  const char *from_drive, *from_dir, *from_file;
  short sub;
  const char *to_drive, *to_dir, *to_file;
  std::string line;
  std::string to_path;  // dir_path after Copy and Xcopy
};

class BuildersTest : public ExecMachine {
 protected:
  void SetUp() override { Start(); }

  // Fills and terminates the fields, which also clears line_over, then blanks the line and runs
  // the builder the code stands for. A code without a case here would leave the line blank.
  static void Build(const LineCase& c) {
    Fields(c.code, c.from_drive, c.from_dir, c.from_file, c.sub, c.to_drive, c.to_dir, c.to_file);
    Terminated();
    StrBlank(work_str, 1, 128);
    switch (c.code[0]) {
      case '1':
        RestBuild();
        break;
      case '2':
      case '3':
        // Both codes come here with no argument, so the builder has to tell COPY from XCOPY by the
        // code that Fields stored.
        CopyBuild();
        break;
      case '5':
        DiskCopyBuild();
        break;
      case '6':
        EraseBuild();
        break;
      case '7':
        // Writes a bare path such as C:\WORK\NEW.TXT into the line, not a command.
        FileCreatePath();
        break;
      case '9':
        TreeBuild();
        break;
    }
    short last;
    // Cuts the blanks left behind the text; without it the comparisons would see the padding up to
    // column 128.
    StrTerm(work_str, 128, &last);
  }
};

TEST_F(BuildersTest, LinesOfEachFunction) {
  // The rows fix where separators go: one between directory and file unless the directory already
  // ends in one, and a root backslash when the directory is empty. /S is added for RESTORE and
  // XCOPY but not for COPY, and for XCOPY it also stands at the end of the to path.
  const LineCase cases[] = {
      {"restore", "1", "A:", "", "", 0, "C:", "PROG", "*.*", "RESTORE A: C:\\PROG\\*.*", ""},
      {"restore /S", "1", "A:", "", "", 1, "C:", "PROG", "*.*", "RESTORE A: C:\\PROG\\*.* /S", ""},
      {"restore to root", "1", "B:", "", "", 0, "C:", "", "*.*", "RESTORE B: C:\\*.*", ""},
      {"restore dir ends in \\", "1", "A:", "", "", 0, "C:", "PROG\\", "X.DOC",
       "RESTORE A: C:\\PROG\\X.DOC", ""},
      {"restore no file", "1", "A:", "", "", 0, "C:", "PROG", "", "RESTORE A: C:\\PROG", ""},
      {"xcopy /S", "3", "C:", "WORK", "*.TXT", 1, "D:", "SAVE", "",
       "XCOPY C:\\WORK\\*.TXT D:\\SAVE /S", "D:\\SAVE /S"},
      {"xcopy", "3", "C:", "WORK", "*.TXT", 0, "D:", "SAVE", "", "XCOPY C:\\WORK\\*.TXT D:\\SAVE",
       "D:\\SAVE"},
      {"copy root file", "2", "C:", "", "AUTOEXEC.BAT", 0, "A:", "", "",
       "COPY C:\\AUTOEXEC.BAT A:\\", "A:\\"},
      {"copy never /S", "2", "C:", "WORK", "*.*", 1, "A:", "", "", "COPY C:\\WORK\\*.* A:\\",
       "A:\\"},
      {"copy to dir and file", "2", "C:", "WORK", "A.TXT", 0, "A:", "SAVE", "B.TXT",
       "COPY C:\\WORK\\A.TXT A:\\SAVE\\B.TXT", "A:\\SAVE\\B.TXT"},
      {"copy to file in root", "2", "C:", "WORK", "A.TXT", 0, "A:", "", "B.TXT",
       "COPY C:\\WORK\\A.TXT A:\\B.TXT", "A:\\B.TXT"},
      {"from dir ends in \\", "2", "C:", "WORK\\", "A.TXT", 0, "A:", "", "",
       "COPY C:\\WORK\\A.TXT A:\\", "A:\\"},
      {"empty from file", "2", "C:", "WORK", "", 0, "A:", "", "", "COPY C:\\WORK A:\\", "A:\\"},
      {"empty from dir and file", "3", "C:", "", "", 0, "D:", "", "", "XCOPY C:\\ D:\\", "D:\\"},
      {"50-character file", "2", "C:", "", k50.c_str(), 0, "A:", "", "",
       "COPY C:\\" + k50 + " A:\\", "A:\\"},
      {"diskcopy", "5", "A:", "", "", 0, "B:", "", "", "DISKCOPY A: B:", ""},
      {"erase all", "6", "C:", "TEMP", "", 0, "A:", "", "", "ERASE C:\\TEMP\\*.*", ""},
      {"erase a file", "6", "C:", "TEMP", "X.TXT", 0, "A:", "", "", "ERASE C:\\TEMP\\X.TXT", ""},
      {"erase in root", "6", "C:", "", "", 0, "A:", "", "", "ERASE C:\\*.*", ""},
      {"create", "7", "C:", "WORK", "NEW.TXT", 0, "A:", "", "", "C:\\WORK\\NEW.TXT", ""},
      {"create in root", "7", "D:", "", "NEW.TXT", 0, "A:", "", "", "D:\\NEW.TXT", ""},
      {"tree of root", "9", "C:", "", "*.*", 0, "A:", "", "", "TREE C:\\", ""},
      {"tree of a dir", "9", "C:", "WORK\\SUB", "*.*", 0, "A:", "", "", "TREE C:\\WORK\\SUB", ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    Build(c);
    EXPECT_EQ(std::string(work_str), c.line);
    EXPECT_EQ(line_over, 0);
    if (c.code[0] == '2' || c.code[0] == '3') {
      EXPECT_EQ(std::string(dir_path), c.to_path);
    }
  }
}

TEST_F(BuildersTest, NothingStandsBehindTheLineInItsField) {
  // The runner terminates the line over all 128 positions before it shows it.
  Fields("3", "C:", "WORK", "*.TXT", 0, "D:", "SAVE", "");
  Terminated();
  // Filled with x where Build would use blanks: the builder itself must clear what lies behind its
  // line, or StrTerm would find the x's and keep them.
  std::memset(work_str, 'x', 128);
  CopyBuild();
  short last;
  StrTerm(work_str, 128, &last);
  EXPECT_STREQ(work_str, "XCOPY C:\\WORK\\*.TXT D:\\SAVE");
  // The position counts from 0: the line has 27 characters, so its last one is at 26.
  EXPECT_EQ(last, 26);
}

TEST_F(BuildersTest, ALineOrToPathThatWouldNotFitIsNeverWrittenPastItsField) {
  const std::string k40(40, 'D');
  struct Case {
    const char* what;
    const char* code;
    std::string from_dir, from_file, to_dir, to_file;
    // The expected line_over is the width of the field that was too short. The COPY line would
    // need 153 characters: 5 for the command, 104 for the source, a blank and 43 for the target.
    // In the last case the line fits with 72, but the to path needs 3 + 40 + 1 + 14 = 58 of its
    // 50.
    short over;
  } const cases[] = {
      {"copy line", "2", k50, k50, k40, "", 128},
      {"xcopy line", "3", k50, k50, k40, "", 128},
      {"to path", "2", "", "A.TXT", k40, "ABCDEFGHIJ.TXT", 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both buffers are filled to their ends with x, not just over their fields, so that a byte
    // written too far can be seen.
    std::memset(work_str, 'x', sizeof work_str);
    std::memset(dir_path, 'x', sizeof dir_path);
    Fields(c.code, "C:", c.from_dir.c_str(), c.from_file.c_str(), 1, "A:", c.to_dir.c_str(),
           c.to_file.c_str());
    Terminated();
    StrBlank(work_str, 1, 128);
    CopyBuild();
    EXPECT_EQ(line_over, c.over);
    EXPECT_LE(std::strlen(work_str), 128u);
    // The 128 columns are 0 to 127, so this is the place of the terminator behind a full line.
    EXPECT_EQ(work_str[128], '\0');
    EXPECT_LE(std::strlen(dir_path), 50u);
    // A full path ends at 49 with its terminator at 50, which makes this the first byte that has
    // to keep its x.
    EXPECT_EQ(dir_path[51], 'x') << "written past the to path";
  }
}

TEST_F(BuildersTest, EachLeavesTheDrivesAndDirectoriesItsCommandNeeds) {
  // Both directories must exist, since the builders really change to them.
  fs::create_directories(root_ / "c/WORK");
  fs::create_directories(root_ / "d/DOS");
  // The DOS directory on another drive than the home drive, so selecting its
  // drive and only changing its directory tell apart.
  std::strcpy(dos_dir, "D:\\DOS");
  std::strcpy(cur_dir, "C:\\WORK");
  struct Case {
    const char* code;
    int drive;  // current afterwards
    const char* c_dir;
    const char* d_dir;
    const char* shown;  // at (15, 22)
  } const cases[] = {
      {"1", 3, "C:\\", "D:\\DOS", "Vandrel"},  // nothing shown: the row keeps what it had
      {"2", 3, "C:\\WORK", "D:\\DOS", "D:\\DOS"}, {"5", 3, "C:\\", "D:\\DOS", "C:\\"},
      {"6", 3, "C:\\WORK", "D:\\DOS", "D:\\DOS"}, {"7", 3, "C:\\WORK", "D:\\DOS", "D:\\DOS"},
      {"9", 4, "C:\\", "D:\\", "Vandrel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // TREE starts from D: because it must leave drive and directories alone; starting on the home
    // drive, a builder that wrongly went home would pass. The others start on C: and must still be
    // there after changing the directory of D:.
    ChangeDriveHome(c.code[0] == '9' ? 4 : 3);
    gfx::_settextposition(15, 22);
    writString("Vandrel", tclr, page);
    // Two different values, so that a builder that copies the saved count into bytes_to_copy can
    // be told from TREE, which leaves the 99.
    bytes_copy_save = 1234;
    bytes_to_copy = 99;
    Build({"", c.code, "C:", "", "A.TXT", 0, "B:", "", "", "", ""});
    EXPECT_EQ(dos::_getdrive(), c.drive);
    EXPECT_EQ(CurrentDir(3), c.c_dir);
    EXPECT_EQ(CurrentDir(4), c.d_dir);
    EXPECT_EQ(Row(15, 22, 40), c.shown);
    EXPECT_EQ(bytes_to_copy, c.code[0] == '9' ? 99u : 1234u);
  }
}

}  // namespace
}  // namespace exectest

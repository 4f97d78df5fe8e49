// The field routines driven by key scripts on temporary drives, in process:
// every script ends where the routine returns.
#include "func/input/fields.h"

// The run-time's header goes before the host's: <sys/stat.h> defines macros
// named like the fields of its stat structure.
// clang-format off
#include "platform/dos.h"
// clang-format on

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/core/machine.h"
#include "platform/graph.h"
#include "platform/video/screen.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// The field needs width + 1 bytes, and the text may not be longer than width. The text's own NUL
// is left out, so "DOS" in a field of 50 becomes DOS, 47 blanks and then the NUL.
void Fill(char* field, short width, const char* text) {
  memset(field, ' ', width);
  field[width] = 0;
  memcpy(field, text, strlen(text));
}

// For an all-blank field find_last_not_of gives npos, and npos + 1 is 0, so the whole text is
// erased and "" comes back.
std::string Trimmed(const char* s) {
  std::string text(s);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// SetUp makes just the host directories; the machine comes from Start, which a test calls with its
// key script. A test that loops over cases gets a new machine per Start but keeps the same
// directory tree, so directories made in one round are still there in the next. Globals that Start
// does not set, such as dr_spec and path_hold, also carry over.
class FieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "c" / "DOS");
    fs::create_directories(root_ / "box");
  }
  void TearDown() override {
    // nothing may write into the removed tree when the process ends
    unsetenv("KV_SCREEN_DUMP");
  }

  // SetUp leaves the box of A: empty; this directory is the diskette in it.
  void InsertDiskette() { fs::create_directories(root_ / "box" / "DISK01"); }

  // A fresh machine with the main screen's settings: C: a hard disk, A: a
  // 1.44M drive whose box may be empty, D: to Z: no drives.
  void Start(const char* keys) {
    setenv("KV_KEYS", keys, 1);
    unsetenv("KV_KEYS_FILE");
    unsetenv("KV_MOUSE");
    std::string drives =
        "C=" + (root_ / "c").string() + ";A=floppy:1.44M:" + (root_ / "box").string();
    setenv("KV_DRIVES", drives.c_str(), 1);
    // Dumps are numbered files, so those of an earlier Start in the same test are removed;
    // otherwise Dumped and DumpExists could find an old one.
    fs::remove_all(root_ / "dumps");
    fs::create_directories(root_ / "dumps");
    setenv("KV_SCREEN_DUMP", (root_ / "dumps").c_str(), 1);
    // The environment is complete before the old machine is dropped, so the next one cannot start
    // from the previous case's keys or drives.
    kv::Machine::resetForTesting();
    gfx::_setvideomode(gfx::_VRES16COLOR);
    tclr = 14;
    htclr = 15;
    bclr = 0;
    hwin = 11;
    page = 0;
    lchr = lchr_sv = 46;
    blkchr = ' ';
    SetFactors();
    strcpy(mosyn, "Y");
    mos_sup = 'Y';
    // An empty string with blanks behind its NUL.
    memset(work_str, ' ', 128);
    work_str[0] = 0;
    // Starting values that differ from the results the tests expect of an accepted drive, so a
    // field routine that fails to set them is noticed.
    dir_switch = -1;
    dir_change = 0;
    drive_no = -1;
    cluster_size = 0;
    unsigned drives_count;
    dos::_dos_setdrive(3, &drives_count);
  }

  // The from directory after the drive field left work_str (C:); the outcome
  // of the last directory change or creation.
  short AskFromDir(const char* keys, const char* before,
                   const char* work = "C:", const char* current = "C:\\") {
    // Start has to come first, because it resets work_str and drive_no, which are then given the
    // values the drive field would have left.
    Start(keys);
    EXPECT_EQ(dos::chdir(current), 0);
    strcpy(work_str, work);
    drive_no = 3;
    Fill(search_dir, 50, before);
    // 99 is neither of the outcomes the tests expect, 0 and -1, so a result that InpDir does not
    // set shows up.
    short result = 99;
    InpDir(search_dir, 12, 13, 56, 0, 6, 30, "Enter From Directory,PGDN or ESC", &result);
    return result;
  }

  // Text of the screen's cells from (row, col), both from 1.
  static std::string Screen(int row, int col, int len) {
    std::string text;
    for (int c = col; c < col + len; c++) {
      // viewCell counts rows and columns from 0, hence the - 1. Absent cells and NUL characters
      // read as blanks, so the text returned has exactly len characters.
      kv::TextViewCell cell = kv::viewCell(kv::machine().video, row - 1, c - 1);
      text += cell.present && cell.character != 0 ? static_cast<char>(cell.character) : ' ';
    }
    return text;
  }

  // A row of the numbered screen dump that {DUMP} wrote.
  std::string Dumped(int number, int row) const {
    char name[8];
    snprintf(name, sizeof name, "%02d.txt", number);
    std::ifstream file(root_ / "dumps" / name);
    std::string line;
    // The loop body is empty because getline overwrites line each time, leaving the wanted row at
    // the end. The tests cut it with substr, which counts from 0: substr(29, 2) is screen columns
    // 30 and 31. A missing dump gives an empty line, on which such a substr throws, so the test
    // fails rather than passing unnoticed.
    for (int r = 1; r <= row && std::getline(file, line); r++) {
    }
    return line;
  }
  bool DumpExists(int number) const {
    char name[8];
    snprintf(name, sizeof name, "%02d.txt", number);
    return fs::exists(root_ / "dumps" / name);
  }

  static bool IsDirectory(const char* path) {
    unsigned attrib = 0;
    return dos::_dos_getfileattr(path, &attrib) == 0 && (attrib & dos::_A_SUBDIR) != 0;
  }

  // Must stay declared before root_, which is initialized from it; members are constructed in the
  // order of their declaration.
  kvtest::TempTree tree_{"kvfields"};
  const fs::path root_ = tree_.path();
};

// --- Drive field -------------------------------------------------------------

void AskFromDrive() {
  // The field stands at row 5, column 30 and its prompt on row 12, which is where the tests below
  // look for them.
  InpDrive(dr_spec, 12, 13, 56, 0, 5, 30, "Enter From Drive Spec., Such As C:, PGDN or ESC");
}

TEST_F(FieldsTest, ALowerCaseLetterGivesTheHardDisk) {
  struct {
    const char* keys;
    // What ch must hold afterwards: 13 is Enter, 81 the scan code of Page Down, and an ordinary
    // character stands for itself.
    short ending;
  } const cases[] = {
      {"c{ENTER}", 13},
      {"c{PGDN}", 81},
      {"cx", 'x'},  // a full field is accepted; the colon replaces the second character
  };
  for (const auto& c : cases) {
    Start(c.keys);
    // A different drive from the one expected, so a field left untouched cannot pass.
    strcpy(dr_spec, "A:");
    AskFromDrive();
    EXPECT_NE(ilen, 0) << c.keys;
    EXPECT_EQ(ch, c.ending) << c.keys;
    EXPECT_STREQ(dr_spec, "C:") << c.keys;
    EXPECT_EQ(drive_no, 3) << c.keys;
    EXPECT_STREQ(work_str, "C:") << c.keys;
    EXPECT_EQ(dos::_getdrive(), 3) << c.keys;
    EXPECT_EQ(new_drive, 3u) << c.keys;
    EXPECT_EQ(dir_switch, 0) << c.keys;  // larger than any diskette
    EXPECT_GT(cluster_size, 0u) << c.keys;
    EXPECT_EQ(Screen(5, 30, 2), "C:") << c.keys;
    EXPECT_EQ(Screen(12, 17, 47), "Enter From Drive Spec., Such As C:, PGDN or ESC") << c.keys;
  }
}

TEST_F(FieldsTest, ADigitReentersTheEditorWithTheFieldAsTyped) {
  // The dump is taken after Enter on the digit, once the editor is open again. It shows "1 ", so
  // no colon was added and the old A: did not come back.
  Start("1{ENTER}{DUMP}c{ENTER}");
  strcpy(dr_spec, "A:");
  AskFromDrive();
  EXPECT_EQ(Dumped(1, 5).substr(29, 2), "1 ");
  EXPECT_STREQ(dr_spec, "C:");
  EXPECT_EQ(drive_no, 3);
  EXPECT_STREQ(work_str, "C:");
}

TEST_F(FieldsTest, ALetterWithoutADriveShowsAStarAndEditsAgain) {
  Start("q{ENTER}{DUMP}c{ENTER}");
  strcpy(dr_spec, "A:");
  AskFromDrive();
  EXPECT_EQ(Dumped(1, 5).substr(29, 2), "*:");
  EXPECT_STREQ(dr_spec, "C:");
  EXPECT_EQ(drive_no, 3);
  EXPECT_STREQ(work_str, "C:");  // the refused Q: is gone from the path
}

TEST_F(FieldsTest, EscapeBlanksTheDriveFieldAndItsPath) {
  // Escape at once, Escape after a refused letter, and both mouse buttons pressed together have to
  // end in the same state.
  for (const char* keys : {"{ESC}", "q{ENTER}{ESC}", "{BOTH 5 30}"}) {
    Start(keys);
    // Only what the drive field added to the path may be taken off again, so this text has to
    // survive.
    strcpy(work_str, "X");  // what the caller had before the drive
    strcpy(dr_spec, "A:");
    AskFromDrive();
    EXPECT_EQ(ilen, 0) << keys;
    EXPECT_STREQ(dr_spec, "  ") << keys;
    EXPECT_STREQ(work_str, "X") << keys;
    EXPECT_EQ(Screen(5, 30, 2), "  ") << keys;
  }
}

TEST_F(FieldsTest, ADisketteInTheDriveIsAcceptedAtOnce) {
  InsertDiskette();
  Start("a{ENTER}");
  strcpy(dr_spec, "C:");
  AskFromDrive();
  EXPECT_NE(ilen, 0);
  EXPECT_STREQ(dr_spec, "A:");
  EXPECT_EQ(drive_no, 1);
  EXPECT_EQ(dir_switch, 1);
  EXPECT_EQ(cluster_size, 512u);
  EXPECT_EQ(dos::_getdrive(), 1);
  EXPECT_FALSE(DumpExists(1));
}

TEST_F(FieldsTest, AnEmptyDisketteDriveIsPromptedForThreeTimesThenAccepted) {
  // Page Down ends the field, and then each of the three prompts is dumped before it is answered:
  // by x, by F1 and by a click. After the third answer the drive is accepted although it is still
  // empty.
  Start("a{PGDN}{DUMP}x{DUMP}{F1}{DUMP}{CLICK 20 20}");
  strcpy(dr_spec, "C:");
  // Set after Start, which zeroes it, so that the check below can tell a kept value from a reset
  // one.
  cluster_size = 4096;
  AskFromDrive();
  for (int n = 1; n <= 3; n++) {
    std::string row = Dumped(n, 23);
    EXPECT_EQ(row.substr(28, 23), "Mount Diskette In Drive") << n;
    EXPECT_EQ(row.substr(52, 2), "A:") << n;
    EXPECT_EQ(Dumped(n, 26).substr(30, 19), "Any Key To Continue") << n;
  }
  EXPECT_FALSE(DumpExists(4));
  EXPECT_NE(ilen, 0);
  EXPECT_EQ(ch, 81);  // the prompt's keys leave the key that ended the field
  EXPECT_STREQ(dr_spec, "A:");
  EXPECT_EQ(drive_no, 1);
  EXPECT_EQ(dir_switch, 1);
  EXPECT_EQ(cluster_size, 4096u);  // no diskette to report on
  EXPECT_EQ(Screen(23, 29, 23), std::string(23, ' '));
}

TEST_F(FieldsTest, EscapeOrBothButtonsAtTheDiskettePromptAbandon) {
  for (const char* keys : {"a{ENTER}{ESC}", "a{ENTER}x{BOTH 20 20}"}) {
    Start(keys);
    strcpy(dr_spec, "C:");
    AskFromDrive();
    EXPECT_EQ(ilen, 0) << keys;
    // The drive number is already that of A: when the prompt is abandoned; ilen 0 is what tells
    // the caller that the entry was given up.
    EXPECT_EQ(drive_no, 1) << keys;
  }
}

TEST_F(FieldsTest, ASwappedInDisketteAnswersAfterTheKey) {
  // The box is empty at first and the diskette goes in while the prompt waits. The x then leads to
  // a new look at the drive, which finds it, so one key is enough. The cluster size changes from 0
  // to 512, which shows that the diskette was asked.
  Start("a{ENTER}{SWAP A}x");
  strcpy(dr_spec, "C:");
  AskFromDrive();
  EXPECT_NE(ilen, 0);
  EXPECT_STREQ(dr_spec, "A:");
  EXPECT_EQ(dir_switch, 1);
  EXPECT_EQ(cluster_size, 512u);
}

TEST_F(FieldsTest, DriveSetKeepsTheClusterSizeWhenTheDriveCannotReport) {
  Start("");
  cluster_size = 1234;
  // Drives count from 1 for A:, so 20 is T:.
  DriveSet(20);  // T: is no drive
  EXPECT_EQ(cluster_size, 1234u);
}

// --- Directory field ---------------------------------------------------------

TEST_F(FieldsTest, ABlankDirectoryChangesToTheRoot) {
  // The current directory starts as C:\DOS so that the change to the root can be seen.
  short result = AskFromDir("{ENTER}", "", "C:", "C:\\DOS");
  EXPECT_EQ(result, 0);
  // l is 1 when Enter left the field blank. After Escape it is 0, which lets a caller tell the two
  // apart.
  EXPECT_EQ(l, 1);
  EXPECT_STREQ(work_str, "C:\\");
  EXPECT_STREQ(path_hold, "C:\\");
  char cwd[51];
  EXPECT_STREQ(dos::_getdcwd(3, cwd, 50), "C:\\");
  EXPECT_EQ(Screen(15, 22, 4), "C:\\ ");
  EXPECT_EQ(Screen(12, 14, 50), std::string(50, ' '));  // the prompt is cleared
}

TEST_F(FieldsTest, ABlankDirectoryAfterALongerPathChangesNothing) {
  // Start does not touch path_hold, so the mark is still there when the field returns.
  strcpy(path_hold, "unchanged");
  short result = AskFromDir("{ENTER}", "", "C:\\DOS");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(l, 1);
  EXPECT_STREQ(work_str, "C:\\DOS");
  EXPECT_STREQ(path_hold, "unchanged");
  char cwd[51];
  // The path in work_str says C:\DOS, yet the drive stays at the root where AskFromDir put it: a
  // blank field changes directory only when work_str holds the bare drive.
  EXPECT_STREQ(dos::_getdcwd(3, cwd, 50), "C:\\");
}

TEST_F(FieldsTest, AnExistingDirectoryIsUpperCasedAndMadeCurrent) {
  short result = AskFromDir("dos{ENTER}", "");
  EXPECT_EQ(result, 0);
  EXPECT_NE(ilen, 0);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(Trimmed(search_dir), "DOS");
  EXPECT_STREQ(work_str, "C:\\DOS");
  EXPECT_STREQ(path_hold, "C:\\DOS");
  EXPECT_EQ(dir_change, 0);
  EXPECT_EQ(Screen(6, 30, 4), "DOS ");
  EXPECT_EQ(Screen(15, 22, 7), "C:\\DOS ");
}

TEST_F(FieldsTest, EscapeInTheDirectoryFieldLeavesOnlyTheDrive) {
  short result = AskFromDir("{ESC}", "DOS", "C:\\DOS");
  EXPECT_EQ(ilen, 0);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(work_str, "C:");
  // Compares the 50 characters by length, so a NUL placed early in the field would be noticed as
  // well as leftover text.
  EXPECT_EQ(std::string(search_dir, 50), std::string(50, ' '));
  EXPECT_EQ(Screen(6, 30, 31), std::string(31, ' '));
}

TEST_F(FieldsTest, AMissingDirectoryIsCreatedOnYes) {
  // the key, a click on "Y=Yes", and a click beside it that asks again first
  for (const char* keys : {"new{ENTER}{DUMP}y", "new{ENTER}{DUMP}{CLICK 13 52}",
                           "new{ENTER}{DUMP}{CLICK 13 45}{CLICK 13 56}"}) {
    // The round before has created the directory; with it still there the question would not be
    // asked.
    fs::remove_all(root_ / "c" / "NEW");
    short result = AskFromDir(keys, "");
    EXPECT_EQ(Dumped(1, 12).substr(37, 6), "C:\\NEW") << keys;
    // The question begins in column 19 and "Y=Yes" stands 33 characters further on, in columns 52
    // to 56. The clicks at 52 and 56 therefore test both its ends, and the one at 45 falls on the
    // text before it.
    EXPECT_EQ(Dumped(1, 13).substr(18, 44), "Directory Not Found - Create ?   Y=Yes  N=No") << keys;
    EXPECT_EQ(result, 0) << keys;
    EXPECT_NE(ilen, 0) << keys;
    EXPECT_EQ(dir_change, 1) << keys;
    EXPECT_TRUE(IsDirectory("C:\\NEW")) << keys;
    EXPECT_STREQ(path_hold, "C:\\NEW") << keys;
    EXPECT_STREQ(work_str, "C:\\NEW") << keys;
    EXPECT_EQ(Screen(13, 14, 50), std::string(50, ' ')) << keys;
  }
}

TEST_F(FieldsTest, RefusingTwiceEndsTheEntryWithoutAChange) {
  short result = AskFromDir("new{ENTER}n{DUMP}other{ENTER}n", "");
  // the first refusal empties the field and asks again
  EXPECT_EQ(Dumped(1, 12).substr(24, 32), "Enter From Directory,PGDN or ESC");
  EXPECT_EQ(Dumped(1, 6).substr(29, 3), "   ");
  // The refusal is told by the result alone: ilen stays nonzero and the refused name stays in the
  // field, unlike after Escape.
  EXPECT_EQ(result, -1);
  EXPECT_NE(ilen, 0);
  EXPECT_EQ(Trimmed(search_dir), "OTHER");
  EXPECT_FALSE(IsDirectory("C:\\NEW"));
  EXPECT_FALSE(IsDirectory("C:\\OTHER"));
  EXPECT_EQ(dir_change, 0);
  char cwd[51];
  EXPECT_STREQ(dos::_getdcwd(3, cwd, 50), "C:\\");
}

TEST_F(FieldsTest, ARefusalAtTheSecondShowingOrTheSecondRefusalEndsTheEntry) {
  struct {
    const char* keys;
    const char* name;
  } const cases[] = {
      // shown again after a stray click on the question row, then refused
      {"new{ENTER}{CLICK 13 40}n", "NEW"},
      // refused; another directory shown, shown again after a stray click, refused
      {"new{ENTER}nother{ENTER}{CLICK 13 40}n", "OTHER"},
  };
  // No key follows the last n in either script, so the entry has to end there without opening the
  // field again.
  for (const auto& c : cases) {
    short result = AskFromDir(c.keys, "");
    EXPECT_EQ(result, -1) << c.keys;
    EXPECT_NE(ilen, 0) << c.keys;
    EXPECT_EQ(Trimmed(search_dir), c.name) << c.keys;
    EXPECT_FALSE(IsDirectory("C:\\NEW")) << c.keys;
    EXPECT_FALSE(IsDirectory("C:\\OTHER")) << c.keys;
  }
}

TEST_F(FieldsTest, AClickOnAnotherRowIsIgnored) {
  // the question is shown once, so the refusal goes back to the field
  short result = AskFromDir("new{ENTER}{CLICK 14 52}n{ESC}", "");
  // The -1 comes from the refusal and outlasts the Escape that follows, while ilen, l and work_str
  // are as Escape leaves them.
  EXPECT_EQ(result, -1);
  EXPECT_EQ(ilen, 0);
  EXPECT_EQ(l, 0);
  EXPECT_STREQ(work_str, "C:");
}

TEST_F(FieldsTest, AFailedCreationIsReportedAndTheFieldEmptied) {
  // one level at a time: the missing parent makes the creation fail
  short result = AskFromDir("x\\y{ENTER}y{DUMP}{ENTER}{DUMP}{ESC}", "");
  // The first dump is taken while the failure message waits for its key, the second after Enter
  // has dismissed it and the emptied field is open again. Escape then ends the entry, with the -1
  // of the failed creation kept.
  EXPECT_EQ(Dumped(1, 12).substr(37, 6), "C:\\X\\Y");
  EXPECT_EQ(Dumped(1, 13).substr(20, 40), "Unable To Create Directory - Press A Key");
  EXPECT_EQ(Dumped(2, 6).substr(29, 3), "   ");
  EXPECT_EQ(result, -1);
  EXPECT_EQ(ilen, 0);
  EXPECT_STREQ(work_str, "C:");
  EXPECT_EQ(dir_change, 0);
}

TEST_F(FieldsTest, ALongPickedDirectoryIsKeptWholeUnlessEdited) {
  const char* deep = "PROJECTS\\ALPHA\\SOURCE\\INCLUDE\\SYS";  // 33 characters
  fs::create_directories(root_ / "c" / "PROJECTS" / "ALPHA" / "SOURCE" / "INCLUDE" / "SYS");
  struct {
    const char* keys;
    std::string path;
  } const cases[] = {
      {"{ENTER}", std::string("C:\\") + deep},
      {"dos{ENTER}", "C:\\DOS"},
  };
  // Enter alone must keep all 33 characters. Typing instead replaces the whole preset name, so
  // nothing of its tail may follow DOS in the path.
  for (const auto& c : cases) {
    short result = AskFromDir(c.keys, deep);
    EXPECT_EQ(result, 0) << c.keys;
    EXPECT_EQ(std::string(work_str), c.path) << c.keys;
  }
}

// --- File-name field -----------------------------------------------------------

TEST_F(FieldsTest, AFileNameComesBackUpperCased) {
  struct {
    const char* keys;
    const char* before;
    std::string after;
    // Enter on an empty field and Escape both give ilen 0; l is 1 for the first and 0 for the
    // second.
    short ilen_nonzero, l;
  } const cases[] = {
      {"*.txt{ENTER}", "", "*.TXT", 1, 0},
      {"{ENTER}", "a?c.doc", "A?C.DOC", 1, 0},
      {"{ENTER}", "", "", 0, 1},
      {"{ESC}", "x.txt", "", 0, 0},
  };
  for (const auto& c : cases) {
    Start(c.keys);
    Fill(searchfile, 50, c.before);
    InpFile(searchfile, 12, 13, 56, 0, 7, 30, "Enter From File Name , Wild Cards or ESC");
    EXPECT_EQ(Trimmed(searchfile), c.after) << c.keys;
    EXPECT_EQ(ilen != 0, c.ilen_nonzero != 0) << c.keys;
    EXPECT_EQ(l, c.l) << c.keys;
    // The expected name is padded to eight columns, "*.TXT" to "*.TXT   ", so leftovers of a
    // longer text on the screen fail too.
    EXPECT_EQ(Screen(7, 30, 8), (c.after + "        ").substr(0, 8)) << c.keys;
  }
}

// --- Drives and directories -----------------------------------------------------

TEST_F(FieldsTest, ChangeDirPathShowsAndStoresWhatDosReports) {
  struct {
    const char* path;
    const char* after;
  } const cases[] = {
      {"C:\\DOS", "C:\\DOS"},
      {"C:\\NONE", "C:\\"},  // unchanged: the root stays current
      {"\\dos", "C:\\DOS"},
  };
  for (const auto& c : cases) {
    // A new machine per case puts the root back as current directory; otherwise the failing
    // C:\NONE would report the C:\DOS of the case before.
    Start("");
    char path[52];
    strcpy(path, c.path);
    Change_Dir_Path(3, path);
    // The path is both input and output: afterwards it holds the directory that is really current,
    // complete with its drive even when the caller gave none.
    EXPECT_STREQ(path, c.after) << c.path;
    EXPECT_EQ(Trimmed(Screen(15, 22, 20).c_str()), c.after) << c.path;
    EXPECT_EQ(dos::_getdrive(), 3) << c.path;
  }
}

TEST_F(FieldsTest, ChangeDriveSelectsTheDriveAndItsDirectory) {
  Start("");
  unsigned drives;
  // Starts on A: so that the change to C: can be seen; the zero below serves the same purpose for
  // the drive count.
  dos::_dos_setdrive(1, &drives);
  number_of_drives = 0;
  ChangeDrive(3, "\\DOS");
  EXPECT_EQ(dos::_getdrive(), 3);
  EXPECT_GE(number_of_drives, 5u);
  char cwd[51];
  EXPECT_STREQ(dos::_getdcwd(3, cwd, 50), "C:\\DOS");
}

}  // namespace

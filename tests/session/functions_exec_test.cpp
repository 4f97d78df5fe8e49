// From the hand-over to the way out, through the menu: the estimator before
// a backup, copy or xcopy to a diskette, the confirmation by keys and
// buttons, the command run in text mode and the main screen built again.
#include <algorithm>
#include <string>
#include <vector>

#include "menu_run.h"

namespace menurun {
namespace {

class ExecThroughMenu : public MenuRun {
 protected:
  void SetUp() override {
    MenuRun::SetUp();
    HostFile(C("WORK/ONE.TXT"), Pattern(1000, 1));
    HostFile(C("WORK/TWO.TXT"), Pattern(3000, 2));
    tree_.dir("A/DISK01");
    tree_.dir("B/DISK01");
    tree_.dir("D");
  }

  std::string Drives() const {
    return "A=floppy:1.44M:" + tree_.path() + "/A;B=floppy:1.2M:" + tree_.path() +
           "/B;D=" + tree_.path() + "/D";
  }
};

TEST_F(ExecThroughMenu, TheEstimatorRunsForABackupCopyOrXcopyToADisketteOnly) {
  // Each script ends at the hand-over to the runner of WORK's two files.
  struct Case {
    const char* what;
    const char* keys;
    const char* kind;  // the estimator's first line, or nullptr when it does not run
    const char* line;  // the command line confirmed when it does not run
  } const cases[] = {
      {"backup to A:", "0{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}n{ENTER}", "1.44MB 3 1/2 Diskette",
       nullptr},
      {"backup to B:", "0{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}nB:", "1.2MB 5 1/4 Diskette", nullptr},
      {"copy to A:", "2{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}{ESC}{ENTER}{ENTER}",
       "1.44MB 3 1/2 Diskette", nullptr},
      {"xcopy to B:", "3{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}yB:{ENTER}", "1.2MB 5 1/4 Diskette",
       nullptr},
      {"copy to the hard disk D:", "2{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}{ESC}D:{ENTER}", nullptr,
       "COPY C:\\WORK\\*.* D:\\"},
      {"xcopy to the hard disk C:", "3{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}nC:{ENTER}", nullptr,
       "XCOPY C:\\WORK\\*.* C:\\"},
      {"restore from B: to A:", "1{ESC}B:nA:{ENTER}{ENTER}", nullptr, "RESTORE B: A:\\*.*"},
      {"restore from A: to C:", "1{ESC}{ENTER}y{ENTER}{ENTER}{ENTER}", nullptr,
       "RESTORE A: C:\\*.* /S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = Run(std::string(c.keys) + "{DUMP}", Drives());
    EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
    const Screen s = ReadScreen(run.dump_dir, "01");
    if (c.kind != nullptr) {
      EXPECT_NE(RowOf(s, c.kind), 0) << Row(s, 18);
      // Both files in whole 512-byte clusters of either diskette.
      EXPECT_EQ(After(s, "To Drive Bytes:"), "4096");
      // An empty diskette of its kind: 2847 or 2371 clusters of 512 bytes.
      const std::string capacity = c.kind[2] == '4' ? "1457664" : "1213952";
      EXPECT_EQ(After(s, "Total Bytes On Disk :"), capacity);
      EXPECT_EQ(After(s, "Available Bytes :"), capacity);
      EXPECT_EQ(After(s, "Diskettes Required Is :"), "1");
      EXPECT_EQ(RowOf(s, "ESC To Terminate"), 0) << "the estimator comes first";
    } else {
      EXPECT_EQ(RowOf(s, "Diskettes Required"), 0);
      EXPECT_EQ(MessageLine(s), c.line);
      EXPECT_EQ(Trim(s.Text(13, 13, 54)), "ESC To Terminate - Any Key To Contunue");
    }
  }
}

TEST_F(ExecThroughMenu, AnEstimatorThatCannotStartIsReportedAndNothingIsCopied) {
  // A program directory with the interpreter but no estimator.
  const std::string programs = tree_.dir("programs");
  std::filesystem::create_symlink(std::string(KV_BIN_DIR) + "/kvcommand", programs + "/kvcommand");
  session::Options options;
  options.keys = "2{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}{ESC}{ENTER}{ENTER}{DUMP}x{DUMP}";
  options.drive_c = c_;
  options.mouse = false;
  options.env["KV_DRIVES"] = "C=" + c_ + ";" + Drives();
  options.env["KV_PROGRAM_DIR"] = programs;
  const RunResult run = session::RunKvmenu(options, tree_);
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  const Screen report = ReadScreen(run.dump_dir, "01");
  EXPECT_NE(RowOf(report, "ilen -1 No such file or directory"), 0);
  EXPECT_EQ(RowOf(report, "Contunue"), 0) << "no line is confirmed";
  EXPECT_TRUE(AtFunctionPrompt(ReadScreen(run.dump_dir, "02")));
  EXPECT_FALSE(std::filesystem::exists(tree_.path() + "/A/DISK01/ONE.TXT"));
}

TEST_F(ExecThroughMenu, AKeyAtTheEstimatorLeadsToTheConfirmation) {
  const RunResult run =
      Run("3{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}n{ENTER}{ENTER}x{DUMP}", Drives(), true);
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  const Screen s = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(MessageLine(s), "XCOPY C:\\WORK\\*.* A:\\");
  EXPECT_EQ(Trim(s.Text(13, 13, 54)), "ESC To Terminate - Any Key To Contunue");
}

TEST_F(ExecThroughMenu, TheConfirmationCancelsOnEscOrBothButtonsAndGoesOnOtherwise) {
  tree_.dir("C/SAVE");
  // An xcopy to the hard disk: no estimator before the confirmation.
  const std::string to_save = "3{DOWN}{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}nC:SAVE{ENTER}";
  struct Case {
    const char* answer;
    bool runs;
  } const cases[] = {
      {"{ESC}", false},        {"{BOTH 15 40}", false},  {"{BOTH 3 3}", false},
      {"{CLICK 15 40}", true}, {"{RCLICK 20 10}", true}, {"x", true},
      {"{ENTER}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::filesystem::remove_all(C("SAVE/ONE.TXT"));
    std::filesystem::remove_all(C("SAVE/TWO.TXT"));
    const RunResult run = Run(to_save + "{DUMP}" + c.answer + "{DUMP}x{DUMP}", "", /*mouse=*/true);
    EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
    EXPECT_EQ(MessageLine(ReadScreen(run.dump_dir, "01")), "XCOPY C:\\WORK\\*.* C:\\SAVE");
    const Screen after = ReadScreen(run.dump_dir, "02");
    EXPECT_EQ(std::filesystem::exists(C("SAVE/ONE.TXT")), c.runs);
    if (!c.runs) {
      EXPECT_TRUE(AtFunctionPrompt(after)) << Row(after, 12);
      continue;
    }
    ASSERT_EQ(after.text.size(), 25u) << "the command runs in the text mode";
    EXPECT_EQ(after.Text(15, 50, 17), "Press A Key . . .");
    EXPECT_TRUE(Same(Slurp(C("SAVE/TWO.TXT")), Pattern(3000, 2)));
    EXPECT_TRUE(AtFunctionPrompt(ReadScreen(run.dump_dir, "03")));
  }
}

TEST_F(ExecThroughMenu, ALineReachingPastTheMessageLineLeavesNothingBehind) {
  HostFile(C("ALPHADIR/BRAVODIR/CHARLIE1/DELTADIR/ECHO/A"), "a");
  HostFile(C("WORK/A.TXT"), "a");
  tree_.dir("A/DISK01/SAVEDIR1/SAVEDIR2/SAVEDIR3/S12");
  // C:\, five directories down to ECHO, then WORK. A to directory of 30
  // characters is taken as soon as it is full.
  struct Case {
    const char* what;
    const char* keys;
    const char* row11;  // the line as shown, over rows 11 and 12 when wide
    const char* row12;
    const char* row13;  // what is marked goes above a line of one row, else before the prompt
  } const cases[] = {
      {"a line of 52 characters, centred up to column 66",
       "2{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{ENTER}{ENTER}{ENTER}A.TXT{ENTER}{ESC}{ENTER}"
       "SAVEDIR1\\SAVEDIR2\\SAVEDIR3\\S12{ENTER}x",
       "1 Of 1 Files Marked                  7=Create",
       "COPY C:\\WORK\\A.TXT A:\\SAVEDIR1\\SAVEDIR2\\SAVEDIR3\\S12",
       "ESC To Terminate - Any Key To Contunue"},
      {"a line of 82 characters",
       "2{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}{ESC}{ENTER}"
       "SAVEDIR1\\SAVEDIR2\\SAVEDIR3{ENTER}x",
       "COPY C:\\ALPHADIR\\BRAVODIR\\CHARLIE1\\DELTADIR\\ECHO\\*.* A:\\SAVEDIR1\\SAVEDIR2\\SA",
       "VEDIR3", "1 Of 1 Files Marked     ESC To Terminate - Any Key To Contunue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = Run(std::string(c.keys) + "{DUMP}x{DUMP}", Drives());
    EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
    const Screen confirm = ReadScreen(run.dump_dir, "01");
    EXPECT_EQ(Trim(confirm.Text(11, 3, 76)), c.row11);
    EXPECT_EQ(MessageLine(confirm), c.row12);
    EXPECT_EQ(Trim(confirm.Text(13, 3, 64)), c.row13);
    // Copy does its own work and comes back to the function prompt without
    // the main screen being drawn again.
    const Screen menu = ReadScreen(run.dump_dir, "02");
    EXPECT_TRUE(AtFunctionPrompt(menu));
    EXPECT_EQ(Trim(menu.Text(11, 3, 64)), "");
    EXPECT_EQ(Trim(menu.Text(12, 3, 64)), "Enter Function Code - ESC To Terminate");
    EXPECT_EQ(Trim(menu.Text(13, 3, 64)), "");
    const char* const labels[] = {"7=Create", "8=Resize", "9=Tree"};
    for (int row = 11; row <= 13; row++) {
      EXPECT_EQ(Trim(menu.Text(row, 68, 10)), labels[row - 11]);
      EXPECT_EQ(menu.Colours(row, 68, 6), "EEEEEE");
    }
  }
  EXPECT_TRUE(
      std::filesystem::exists(tree_.path() + "/A/DISK01/SAVEDIR1/SAVEDIR2/SAVEDIR3/S12/A.TXT"));
  EXPECT_TRUE(std::filesystem::exists(tree_.path() + "/A/DISK01/SAVEDIR1/SAVEDIR2/SAVEDIR3/A"));
}

TEST_F(ExecThroughMenu, ABackupRunsInTextModeAndTheMainScreenIsBuiltAgain) {
  tree_.dir("C/DOS");
  HostFile(C("WORK/SUB/THREE.TXT"), Pattern(10, 3));
  // C:\, C:\DOS, C:\WORK; with sub-directories, to A:; a key at the
  // estimator, one at the confirmation and one at BACKUP's prompt.
  const RunResult run =
      Run("0{DOWN}{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}y{ENTER}x{DUMP}x{DUMP}x{DUMP}x{DUMP}{ESC}",
          Drives());
  EXPECT_EQ(run.status, 0) << run.stderr_text;

  const Screen confirm = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(MessageLine(confirm), "C:\\DOS\\BACKUP C:\\WORK\\*.* A: /S");

  const Screen prompt = ReadScreen(run.dump_dir, "02");
  ASSERT_EQ(prompt.text.size(), 25u);
  EXPECT_EQ(Row(prompt, 1), "") << "the screen was cleared first";
  EXPECT_NE(RowOf(prompt, "Insert backup diskette 01 in drive A:"), 0);

  const Screen done = ReadScreen(run.dump_dir, "03");
  ASSERT_EQ(done.text.size(), 25u);
  const int listed = RowOf(done, "\\WORK\\ONE.TXT");
  EXPECT_NE(listed, 0);
  EXPECT_EQ(Row(done, listed + 1), "\\WORK\\TWO.TXT");
  EXPECT_EQ(Row(done, listed + 2), "\\WORK\\SUB\\THREE.TXT");
  EXPECT_EQ(done.Text(15, 50, 17), "Press A Key . . .");

  const Screen menu = ReadScreen(run.dump_dir, "04");
  EXPECT_TRUE(AtFunctionPrompt(menu));
  EXPECT_EQ(menu.Text(3, 34, 7), "Vandrel") << "the whole main screen is drawn again";
  EXPECT_EQ(Trim(menu.Text(5, 30, 31)), "");
  EXPECT_EQ(Trim(menu.Text(15, 22, 40)), "C:\\");

  const std::string disk = tree_.path() + "/A/DISK01/";
  EXPECT_TRUE(
      Same(Slurp(disk + "BACKUP.001"), Pattern(1000, 1) + Pattern(3000, 2) + Pattern(10, 3)));
  EXPECT_TRUE(std::filesystem::exists(disk + "CONTROL.001"));
}

// C: has no \\DOS: a backup must not take the directory current there for
// the DOS directory, which the next line and "Current Directory:" name.
TEST_F(ExecThroughMenu, TheDosDirectoryStaysAsNamedOnADriveWithoutIt) {
  const std::string backup = "0{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}n{ENTER}";
  const RunResult run = Run(backup + "xxxx" + backup + "{DUMP}x{DUMP}", Drives());
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  EXPECT_EQ(Trim(ReadScreen(run.dump_dir, "01").Text(15, 22, 40)), "C:\\DOS") << "at the estimator";
  EXPECT_EQ(MessageLine(ReadScreen(run.dump_dir, "02")), "C:\\DOS\\BACKUP C:\\WORK\\*.* A:");
}

// Restore and DiskCopy find no files of their own: the total of the list a
// backup before them left is no total of theirs.
TEST_F(ExecThroughMenu, NoTotalOfAnotherFunctionsListStandsOnTheStatusLine) {
  const std::string backup = "0{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}n{ENTER}xxxx";
  for (const char* keys : {"1{ESC}{ENTER}y{ENTER}{ENTER}{ENTER}{DUMP}", "5{ENTER}{ENTER}{DUMP}"}) {
    SCOPED_TRACE(keys);
    const RunResult run = Run(backup + keys, Drives());
    EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
    const Screen confirm = ReadScreen(run.dump_dir, "01");
    EXPECT_EQ(Trim(confirm.Text(13, 3, 64)), "ESC To Terminate - Any Key To Contunue");
    EXPECT_EQ(Row(confirm, 29), "");
  }
}

}  // namespace
}  // namespace menurun

namespace menurun {
namespace {

class DiskCopyThroughMenu : public MenuRun, public ::testing::WithParamInterface<bool> {};

TEST_P(DiskCopyThroughMenu, TheWholeDisketteIsCopiedInOneDriveBySwapping) {
  const DisketteBox box(tree_.path() + "/A", GetParam());
  box.Put(1, "X.TXT", Pattern(3000, 1), 0x01);
  box.Dir(1, "DIR");
  box.Put(1, "DIR/Y.TXT", Pattern(10, 2), 0);
  box.Put(2, "OLD.TXT", "the target's old file", 0);
  // A key at the confirmation and at the source prompt; the target put in
  // and a key; no second diskette; a key at "Press A Key".
  const RunResult run = Run("5{ENTER}{ENTER}{DUMP}xx{SWAP A}xn{DUMP}x{DUMP}", box.Drive());
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  EXPECT_EQ(MessageLine(ReadScreen(run.dump_dir, "01")), "DISKCOPY A: A:");
  const Screen done = ReadScreen(run.dump_dir, "02");
  ASSERT_EQ(done.text.size(), 25u);
  EXPECT_NE(RowOf(done, "Insert TARGET diskette in drive A:"), 0);
  EXPECT_EQ(done.Text(15, 50, 17), "Press A Key . . .");
  EXPECT_TRUE(AtFunctionPrompt(ReadScreen(run.dump_dir, "03")));

  EXPECT_TRUE(Same(box.Bytes(2, "X.TXT"), Pattern(3000, 1)));
  EXPECT_EQ(box.Attr(2, "X.TXT") & 0x01u, 0x01u);
  EXPECT_TRUE(Same(box.Bytes(2, "DIR/Y.TXT"), Pattern(10, 2)));
  EXPECT_FALSE(box.Holds(2, "OLD.TXT"));
  EXPECT_EQ(box.Check(2), "");
}

INSTANTIATE_TEST_SUITE_P(BoxOf, DiskCopyThroughMenu, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Images" : "Directories";
                         });

// A person backs up over two diskettes, erases the files and restores them
// from the first diskette again, all in one run: the way back is the other
// way round the box, or forward past the blank, which then leaves the box.
struct BackAgain {
  bool images;
  const char* back;  // the keys that put the first diskette in again
};

void PrintTo(const BackAgain& each, std::ostream* out) { *out << each.back; }

class BackupThenRestore : public MenuRun, public ::testing::WithParamInterface<BackAgain> {};

TEST_P(BackupThenRestore, TheFirstDisketteGoesBackInWithoutLeavingKvmenu) {
  const DisketteBox box(tree_.path() + "/A", GetParam().images);
  const std::string one = Pattern(1000000, 1), two = Pattern(900000, 2);
  HostFile(C("WORK/ONE.DAT"), one);
  HostFile(C("WORK/TWO.DAT"), two);
  const std::string backup = "0{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}n{ENTER}xxx{SWAP A}xx";
  const std::string erase = "6{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}{ESC}x";
  const std::string restore = "1{ESC}{ENTER}y{ENTER}{ENTER}{ENTER}x" +
                              std::string(GetParam().back) + "x{SWAP A}x{DUMP}x{ESC}";
  const RunResult run = Run(backup + erase + restore, box.Drive());
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  const Screen restored = ReadScreen(run.dump_dir, "01");
  EXPECT_NE(RowOf(restored, "Diskette: 02"), 0);
  EXPECT_EQ(RowOf(restored, "out of sequence"), 0);
  EXPECT_TRUE(Same(Slurp(C("WORK/ONE.DAT")), one));
  EXPECT_TRUE(Same(Slurp(C("WORK/TWO.DAT")), two));
  std::vector<std::string> diskettes;
  for (const auto& entry : std::filesystem::directory_iterator(tree_.path() + "/A")) {
    diskettes.push_back(entry.path().filename().string());
  }
  std::sort(diskettes.begin(), diskettes.end());
  const std::string kind = GetParam().images ? ".img" : "";
  EXPECT_EQ(diskettes, (std::vector<std::string>{"DISK01" + kind, "DISK02" + kind}));
}

INSTANTIATE_TEST_SUITE_P(Box, BackupThenRestore,
                         ::testing::Values(BackAgain{false, "{SWAP A BACK}"},
                                           BackAgain{true, "{SWAP A}{SWAP A}"}),
                         [](const ::testing::TestParamInfo<BackAgain>& info) {
                           return info.param.images ? "ImagesRoundPastTheBlank"
                                                    : "DirectoriesTheOtherWay";
                         });

TEST_F(MenuRun, TreeRunsInTextModeAndTheMainScreenIsBuiltAgain) {
  tree_.dir("C/WORK/SUB/DEEP");
  tree_.dir("C/WORK/OTHER");
  const RunResult run = Run("9{DOWN}{ENTER}{ENTER}{ENTER}{DUMP}x{DUMP}x{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  EXPECT_EQ(MessageLine(ReadScreen(run.dump_dir, "01")), "TREE C:\\WORK");
  const Screen tree = ReadScreen(run.dump_dir, "02");
  ASSERT_EQ(tree.text.size(), 25u);
  const int top = RowOf(tree, "C:\\WORK");
  ASSERT_NE(top, 0);
  EXPECT_NE(tree.text[top].find("OTHER"), std::string::npos);
  EXPECT_NE(tree.text[top + 1].find("SUB"), std::string::npos);
  EXPECT_NE(tree.text[top + 2].find("DEEP"), std::string::npos);
  EXPECT_EQ(tree.Text(15, 50, 17), "Press A Key . . .");
  const Screen menu = ReadScreen(run.dump_dir, "03");
  EXPECT_TRUE(AtFunctionPrompt(menu));
  EXPECT_EQ(menu.Text(3, 34, 7), "Vandrel");
}

}  // namespace
}  // namespace menurun

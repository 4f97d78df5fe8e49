// The runner from the hand-over to the way out: the estimator, the
// confirmation by keys and buttons, the command run in text mode.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exec_machine.h"
#include "func/exec/exec.h"
#include "tests/support/session.h"

namespace exectest {
namespace {

// Compared letter for letter with the screen, so the spelling must stay the one the program draws.
// Its 38 characters, centred in 80 columns, begin at column 22, as the tests below read it.
const char kConfirm[] = "ESC To Terminate - Any Key To Contunue";

// Puts the whole runner through StrExec with scripted keys. Most tests swap the programs it starts
// for recording scripts; those that do not run the programs of the build tree.
class RunnerTest : public ExecMachine {
 protected:
  // Stand-ins for the estimator and the interpreter that note what they were
  // given; the estimator ends with tally_exit.
  void UseRecorders(int tally_exit = 1) {
    // Call after Start, which replaces root_ and points KV_PROGRAM_DIR back at the build tree. A
    // test that calls Start again needs this again as well.
    recorders_ = root_ / "programs";
    fs::create_directories(recorders_);
    // Writes one argument to a line and replaces the file, so it holds the latest start. The exit
    // code decides whether the runner goes on: 0 abandons, 1 continues.
    Script("kvtally", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/tally.txt\"\nexit " +
                          std::to_string(tally_exit) + "\n");
    // The second argument is the command line itself. It is appended, so several commands in one
    // run are kept in their order.
    Script("kvcommand", "printf '%s\\n' \"$2\" >> \"$(dirname \"$0\")/command.txt\"\n");
    ::setenv("KV_PROGRAM_DIR", recorders_.c_str(), 1);
  }

  void Script(const char* name, const std::string& body) const {
    const fs::path path = recorders_ / name;
    // The scripts find their output file through their own path, because the runner may change the
    // current directory before it starts them.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
  }

  // A file that was never written gives an empty list, which the tests read as nothing having been
  // run.
  std::vector<std::string> Recorded(const char* name) const {
    std::ifstream in(recorders_ / name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  bool TallyStarted() const { return fs::exists(recorders_ / "tally.txt"); }

  // Dumps are written when the script reaches {DUMP}.
  std::string DumpTo() {
    // Lies below root_, so it too has to follow Start. The dumps are numbered from 01 in the order
    // the script reaches them.
    const std::string dir = (root_ / "dump").string();
    fs::create_directories(dir);
    ::setenv("KV_SCREEN_DUMP", dir.c_str(), 1);
    return dir;
  }

  // Returns what StrExec reports: 0 when the user cancels, the line is refused or the estimator
  // abandons; 1 after the work is done, but also when the estimator could not be started.
  short Run() {
    short result = 0;
    StrExec(&result);
    return result;
  }

  fs::path recorders_;
};

TEST_F(RunnerTest, TheEstimatorIsStartedForABackupOrCopyToADiskette) {
  struct Case {
    const char* what;
    const char* code;
    const char* to_drive;
    short drive;  // drive_no at the hand-over
    bool started;
  } const cases[] = {
      {"backup to A:", "0", "A:", 1, true},   {"backup to B:", "0", "B:", 2, true},
      {"xcopy to A:", "3", "A:", 1, true},    {"backup to D:", "0", "D:", 4, false},
      {"restore to A:", "1", "A:", 1, false}, {"diskcopy to B:", "5", "B:", 2, false},
  };
  // The ESC ends every case at the confirmation, so restore, diskcopy and the backup to D: must
  // get there without the estimator.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start("{ESC}");
    UseRecorders();
    Fields(c.code, "C:", "", "*.*", 1, c.to_drive, "", "");
    drive_no = c.drive;
    EXPECT_EQ(Run(), 0);  // cancelled at the confirmation
    EXPECT_EQ(TallyStarted(), c.started);
    EXPECT_TRUE(Recorded("command.txt").empty());
  }
}

TEST_F(RunnerTest, TheEstimatorIsGivenTheDriveTheTotalsAndTheScreenSettings) {
  struct Case {
    bool mouse;
    // The two strings differ in the sixth character alone, which follows whether there is a mouse
    // driver.
    const char* settings;
  } const cases[] = {{true, "00150Y0Y1411"}, {false, "00150N0Y1411"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Start("{ESC}", c.mouse);
    UseRecorders();
    Fields("0", "C:", "WORK", "*.*", 1, "B:", "", "");
    // The largest unsigned 32-bit value; passed on as a signed number it would arrive as -1.
    from_copy_bytes = 4294967295u;
    to_copy_bytes = 1024;
    Run();
    EXPECT_EQ(Recorded("tally.txt"),
              (std::vector<std::string>{"B:", "4294967295", "1024", c.settings}));
  }
}

TEST_F(RunnerTest, ScreenSettingsFollowTheColoursAndPage) {
  Start("{ESC}");
  UseRecorders();
  Fields("3", "C:", "", "*.*", 0, "A:", "", "");
  bclr = 1;
  htclr = 5;
  tclr = 12;
  hwin = 13;
  mos_sup = ' ';
  Run();
  // Each number takes two digits: 01 is bclr, 05 htclr, and the final 12 and 13 are tclr and hwin.
  // The blank before them is mos_sup and must survive inside the argument. The at call throws if
  // fewer than four arguments came.
  EXPECT_EQ(Recorded("tally.txt").at(3), "01050Y0 1213");
}

TEST_F(RunnerTest, TheEstimatorDrawsItsFiguresOverTheMainScreen) {
  // No recorders here, so the real estimator runs. The first dump shows its figures, x leaves it,
  // and the second dump shows the confirmation that ESC cancels.
  Start("{DUMP}x{DUMP}{ESC}");
  const std::string dumps = DumpTo();
  Fields("0", "C:", "WORK", "*.*", 1, "A:", "", "");
  from_copy_bytes = 70000;
  to_copy_bytes = 3000000;
  EXPECT_EQ(Run(), 0);
  const session::Screen tally = session::ReadScreen(dumps, "01");
  EXPECT_EQ(tally.Text(3, 34, 7), "Vandrel") << "the main screen stays";
  EXPECT_EQ(tally.Text(18, 26, 21), "1.44MB 3 1/2 Diskette");
  EXPECT_EQ(tally.Text(20, 48, 5), "70000");
  EXPECT_EQ(tally.Text(25, 48, 7), "3000000");
  // 3000000 bytes need a third diskette, as two of 1.44MB hold just under that.
  EXPECT_EQ(tally.Text(26, 51, 1), "3");
  const session::Screen confirm = session::ReadScreen(dumps, "02");
  EXPECT_EQ(confirm.Text(12, 25, 31), "C:\\DOS\\BACKUP C:\\WORK\\*.* A: /S");
  EXPECT_EQ(confirm.Text(18, 26, 21), std::string(21, ' ')) << "the estimator cleared the box";
}

TEST_F(RunnerTest, ExitCodeZeroAbandonsSilently) {
  Start("{ESC}");
  UseRecorders(0);
  Fields("0", "C:", "", "*.*", 1, "A:", "", "");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(TallyStarted());
  EXPECT_EQ(Row(13).find(kConfirm), std::string::npos);
  EXPECT_TRUE(Recorded("command.txt").empty());
  // Status 0 is also what a cancel gives. The ESC still waiting is what shows that the
  // confirmation was not reached.
  EXPECT_EQ(dos::kbhit(), 1) << "the ESC was read";
}

TEST_F(RunnerTest, AnEstimatorThatCannotStartIsReportedAndNothingRuns) {
  Start("x{ESC}");
  UseRecorders();
  // Takes away the estimator alone; the recording interpreter stays, so a command run in spite of
  // the error would be noticed.
  fs::remove(recorders_ / "kvtally");
  Fields("0", "C:", "", "*.*", 1, "A:", "", "");
  EXPECT_EQ(Run(), 1);
  std::string screen;
  // All 30 rows are joined, so the check does not depend on where the message is placed.
  for (int r = 1; r <= 30; r++) screen += Row(r) + "\n";
  EXPECT_NE(screen.find("ilen -1 No such file or directory"), std::string::npos) << screen;
  EXPECT_EQ(screen.find(kConfirm), std::string::npos);
  EXPECT_TRUE(Recorded("command.txt").empty());
  EXPECT_EQ(dos::kbhit(), 1) << "one key awaited, the ESC left";
}

TEST_F(RunnerTest, ButtonsAndKeysAtTheConfirmation) {
  struct Case {
    // Each script ends in x. After a cancel it must still be waiting; after a command has run it
    // is the key awaited before the runner returns.
    const char* keys;
    bool mouse;
    short status;
  } const cases[] = {
      {"{ESC}x", true, 0},          {"{BOTH 15 40}x", true, 0}, {"{CLICK 15 40}x", true, 1},
      {"{RCLICK 15 40}x", true, 1}, {"{ENTER}x", true, 1},      {"{F1}x", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Start(c.keys, c.mouse);
    UseRecorders();
    Fields("9", "C:", "WORK", "*.*", 0, "A:", "", "");
    EXPECT_EQ(Run(), c.status);
    if (c.status == 0) {
      EXPECT_TRUE(Recorded("command.txt").empty());
      EXPECT_EQ(Video().mode, gfx::_VRES16COLOR);
      EXPECT_EQ(dos::kbhit(), 1) << "nothing more was read";
    } else {
      // The screen is cleared by a command of its own, so the interpreter is started twice.
      EXPECT_EQ(Recorded("command.txt"), (std::vector<std::string>{"CLS", "TREE C:\\WORK"}));
    }
  }
}

TEST_F(RunnerTest, TheCommandRunsInTextModeAndAKeyIsAwaited) {
  Start("{DUMP}{ENTER}{DUMP}x");
  const std::string dumps = DumpTo();
  Fields("9", "C:", "", "*.*", 0, "A:", "", "");
  EXPECT_EQ(Run(), 1);
  const session::Screen confirm = session::ReadScreen(dumps, "01");
  EXPECT_EQ(confirm.Text(12, 37, 8), "TREE C:\\");
  EXPECT_EQ(confirm.Text(13, 22, 38), kConfirm);
  const session::Screen ran = session::ReadScreen(dumps, "02");
  // The text screen has 25 rows where the graphics screen has 30, which tells that the mode
  // changed before the command ran.
  ASSERT_EQ(ran.text.size(), 25u) << "text mode";
  EXPECT_EQ(ran.Text(15, 50, 17), "Press A Key . . .");
  EXPECT_NE(ran.Text(1, 1, 80), std::string(80, ' ')) << "the interpreter's answer after CLS";
  EXPECT_EQ(Video().mode, gfx::_TEXTBW80);
}

TEST_F(RunnerTest, ALongLineIsRunWhole) {
  Start("{ENTER}x");
  UseRecorders();
  // Makes a line of 56 characters, and the target D: keeps the estimator out of it.
  const std::string deep = "WORK\\LETTERS\\OLD\\1990\\JANUARY";
  Fields("0", "C:", deep.c_str(), "*.*", 1, "D:", "", "");
  drive_no = 4;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Recorded("command.txt"),
            (std::vector<std::string>{"CLS", "C:\\DOS\\BACKUP C:\\" + deep + "\\*.* D: /S"}));
}

TEST_F(RunnerTest, ALineWiderThanTheMessageLineIsShownWholeBeforeItRuns) {
  const std::string from_file = "ABCDEFGH.TXT";
  // The two lengths give lines of 69 and 99 characters, one for each layout checked below.
  for (int dir_length : {10, 40}) {
    SCOPED_TRACE(dir_length);
    Start("{DUMP}{ESC}");
    const std::string dumps = DumpTo();
    UseRecorders();
    const std::string from_dir(dir_length, 'F'), to_dir(30, 'T');
    Fields("3", "C:", from_dir.c_str(), from_file.c_str(), 1, "D:", to_dir.c_str(), "");
    drive_no = 4;
    EXPECT_EQ(Run(), 0);
    const std::string line = "XCOPY C:\\" + from_dir + "\\" + from_file + " D:\\" + to_dir + " /S";
    const int length = static_cast<int>(line.size());
    ASSERT_GT(length, 53);
    const session::Screen s = session::ReadScreen(dumps, "01");
    if (length <= 76) {
      // The shorter line is centred on row 12: with 69 characters it starts at (80 - 69) / 2 + 1 =
      // 6. The longer one fills 76 columns of row 11 from column 3 and puts its other 23 on row
      // 12.
      EXPECT_EQ(s.Text(12, (80 - length) / 2 + 1, length), line);
    } else {
      EXPECT_EQ(s.Text(11, 3, 76) + s.Text(12, 3, length - 76), line);
    }
    EXPECT_EQ(s.Text(13, 22, 38), kConfirm);
    // Afterwards the rows are clear again and the function labels are back.
    EXPECT_EQ(Row(11), std::string(67, ' ') + "7=Create");
    EXPECT_EQ(Row(12), std::string(67, ' ') + "8=Resize");
    EXPECT_EQ(Row(13), std::string(67, ' ') + "9=Tree");
  }
}

TEST_F(RunnerTest, ALineThatWouldNotFitIsRefusedAndNothingRuns) {
  Start("{DUMP}x{ESC}");
  const std::string dumps = DumpTo();
  UseRecorders();
  // The 43 characters of this directory and two full 50-column names bring the line to 161.
  std::strcpy(dos_dir, ("C:\\" + std::string(40, 'D')).c_str());
  const std::string k50(50, 'N');
  Fields("0", "C:", k50.c_str(), k50.c_str(), 1, "A:", "", "");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(session::ReadScreen(dumps, "01").Text(12, 20, 42),
            "Command Line Over 128 Characters - Not Run");
  // The target is a diskette, so the estimator would be due; the length has to be checked before
  // it is started.
  EXPECT_FALSE(TallyStarted());
  EXPECT_TRUE(Recorded("command.txt").empty());
  EXPECT_EQ(dos::kbhit(), 1) << "one key awaited, the ESC left";
}

TEST_F(RunnerTest, ResizeComesBackWithoutTheConfirmation) {
  Start("x{ESC}");
  UseRecorders();
  Fields("8", "C:", "NOWHERE", "A.TXT", 0, "A:", "", "");
  drive_no = 3;
  EXPECT_EQ(Run(), 0);
  // The rows around the usual place are searched too, in case the confirmation were drawn a little
  // off.
  for (int r = 11; r <= 14; r++) EXPECT_EQ(Row(r).find(kConfirm), std::string::npos);
  EXPECT_EQ(dos::kbhit(), 1) << "the ESC left for no confirmation";
}

TEST_F(RunnerTest, ACopyToADisketteShowsTheListTheLineAndTheConfirmation) {
  Start("{DUMP}{ESC}");
  const std::string dumps = DumpTo();
  UseRecorders(1);
  File("c/WORK/A.TXT", "abc");
  Fields("2", "C:", "WORK", "A.TXT", 0, "A:", "", "");
  // The list holds one entry, at index 0. Its path and size are blank-padded like the other
  // fields, with the size set to the right of eight columns.
  show_num = 0;
  Padded(showarr[0], 50, "C:\\WORK\\A.TXT");
  Padded(showsize[0], 8, "       3");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(TallyStarted());
  const session::Screen s = session::ReadScreen(dumps, "01");
  std::string box;
  for (int r = 17; r <= 27; r++) box += s.Text(r, 1, 80);
  EXPECT_NE(box.find("A.TXT"), std::string::npos) << "the copy list";
  EXPECT_EQ(s.Text(12, 30, 22), "COPY C:\\WORK\\A.TXT A:\\");
  EXPECT_EQ(s.Text(13, 22, 38), kConfirm);
  // ESC was pressed at the confirmation, so showing the list and the line must not have started
  // any copying.
  EXPECT_FALSE(fs::exists(root_ / "a/DISK01/A.TXT"));
  EXPECT_TRUE(Recorded("command.txt").empty());
}

TEST_F(RunnerTest, EraseAndCreateDoTheirOwnWorkAfterTheConfirmation) {
  Start("{ENTER}");
  UseRecorders();
  File("c/TEMP/OLD.TXT", "old");
  Fields("6", "C:", "TEMP", "OLD.TXT", 0, "A:", "", "");
  drive_no = 3;
  show_num = 0;
  Padded(showarr[0], 50, "C:\\TEMP\\OLD.TXT");
  Padded(showsize[0], 8, "       3");
  EXPECT_EQ(Run(), 1);
  // The recording interpreter does nothing with a line it is given, so the file can be gone only
  // because the runner erased it itself.
  EXPECT_FALSE(fs::exists(root_ / "c/TEMP/OLD.TXT"));

  Start("{ENTER}x");
  UseRecorders();
  // The second Start made a new tree, so the directory has to be made again before a file can be
  // created in it.
  fs::create_directories(root_ / "c/TEMP");
  Fields("7", "C:", "TEMP", "NEW.TXT", 0, "A:", "", "");
  drive_no = 3;
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(fs::exists(root_ / "c/TEMP/NEW.TXT"));
  EXPECT_TRUE(Recorded("command.txt").empty());
}

TEST_F(RunnerTest, EveryWayOutRestoresTheHomeDriveAndDirectory) {
  // One way out cancels at the confirmation, the other runs the command and waits for a key.
  for (const char* keys : {"{ESC}", "{ENTER}x"}) {
    SCOPED_TRACE(keys);
    Start(keys);
    UseRecorders();
    fs::create_directories(root_ / "c/WORK");
    fs::create_directories(root_ / "d/SAVE");
    std::strcpy(cur_dir, "C:\\WORK");
    std::strcpy(dos_dir, "D:\\SAVE");
    Fields("5", "A:", "", "", 0, "B:", "", "");
    unsigned drives;
    // Leaves D: current, so the home drive, 3, has to be selected again and cannot be right merely
    // by being left alone.
    dos::_dos_setdrive(4, &drives);
    Run();
    EXPECT_EQ(dos::_getdrive(), 3);
    EXPECT_EQ(CurrentDir(3), "C:\\WORK");
    EXPECT_STREQ(cur_dir, "C:\\WORK");
  }
}

}  // namespace
}  // namespace exectest

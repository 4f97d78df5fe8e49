// The fields each function leads through, in whole kvmenu runs: headless,
// on temporary drives, driven by key scripts that end where the screen of
// interest is (the run then ends as a used-up script does, with status 3).
// clang-format off
#include "platform/dos.h"
// clang-format on

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/session.h"

namespace {

using session::Options;
using session::ReadScreen;
using session::RunKvmenu;
using session::RunResult;
using session::Screen;
using session::TempTree;

// Follows kvmenu from a function code through the fields it asks for, and checks the order of the
// prompts, the defaults and the effect of ESC and PgDn. The tests send scripts through Run, which
// offers diskette drives A: and B: beside the hard disk C:, and read the dumps in the order their
// {DUMP} keys stood. Field, MessageLine and Trim cut a screen down to the text compared. Status
// kUsedUp shows that the program was still waiting for input when the script ended; scripts that
// leave through the menu return 0.
constexpr int kUsedUp = 3;

class ParamEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = tree_.dir("C");
    // DISK01 is the diskette in the drive, and its content is the root of A: or B:, so a host path
    // B/DISK01/LETTERS appears as B:\LETTERS.
    tree_.dir("A/DISK01");
    tree_.dir("B/DISK01");
  }

  RunResult Run(const std::string& keys, bool mouse = false) {
    Options options;
    options.keys = keys;
    options.drive_c = c_;
    options.mouse = mouse;
    options.env["KV_DRIVES"] =
        "A=floppy:1.44M:" + tree_.path() + "/A;B=floppy:1.2M:" + tree_.path() + "/B;C=" + c_;
    return RunKvmenu(options, tree_);
  }

  // The prompt boxed on the message line, centred.
  static std::string MessageLine(const Screen& s) { return Trim(s.Text(12, 13, 54)); }
  static std::string Field(const Screen& s, int row) { return Trim(s.Text(row, 30, 31)); }
  // Control characters and '?' become blanks first, so they are trimmed at the ends like spaces.
  // The cast keeps bytes from 0x80 up from counting as negative, and so as below 32, where char is
  // signed. Text with nothing left returns early, since substr would throw on npos.
  static std::string Trim(std::string text) {
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 32 || c == '?') c = ' ';
    }
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  }

  TempTree tree_;
  std::string c_;
};

TEST_F(ParamEntry, FileDirFromThePickedDirectoryToTheMenu) {
  for (int i = 1; i <= 12; i++) {
    // The sizes rise with the names, from 10 bytes in F101.TXT to 120 in F112.TXT, so a listed row
    // shows whether name and size belong together.
    tree_.file("C/WORK/F" + std::to_string(100 + i) + ".TXT", std::string(i * 10, 'x'));
  }
  tree_.file("C/WORK/OTHER.DOC", "doc");
  // The list holds C:\ and C:\WORK; the pattern overwrites the default.
  const RunResult run =
      Run("4{DUMP}{DOWN}{ENTER}{ENTER}{ENTER}*.TXT{ENTER}{DUMP}{PGDN}{DUMP}{ESC}{DUMP}{ESC}");
  ASSERT_EQ(run.status, 0) << run.stderr_text;

  const Screen list = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(Trim(list.Text(17, 4, 50)), "C:\\");
  EXPECT_EQ(Trim(list.Text(18, 4, 50)), "C:\\WORK");
  EXPECT_EQ(Field(list, 5), "C:");
  EXPECT_EQ(Field(list, 7), "*.*");

  const Screen first = ReadScreen(run.dump_dir, "02");
  EXPECT_EQ(Field(first, 6), "WORK");
  EXPECT_EQ(Field(first, 7), "*.TXT");
  // Twelve, not thirteen: OTHER.DOC is in the directory but does not match *.TXT.
  EXPECT_EQ(Trim(first.Text(15, 76, 3)), "12");
  EXPECT_EQ(first.Text(17, 4, 21), "F101.TXT           10");
  // Rows 17 to 27 make a page of eleven files, so F111.TXT closes the first page and F112.TXT
  // stands alone on the second.
  EXPECT_EQ(first.Text(27, 4, 21), "F111.TXT          110");
  EXPECT_EQ(first.Text(17, 27, 4).find_first_not_of(' '), 0u) << "a time stamp follows";
  EXPECT_NE(MessageLine(first).find("Function"), 0u);
  EXPECT_EQ(Trim(first.Text(13, 13, 54)), "PgUp , PgDn , or ESC To End");

  const Screen second = ReadScreen(run.dump_dir, "03");
  EXPECT_EQ(second.Text(17, 4, 21), "F112.TXT          120");
  EXPECT_EQ(Trim(second.Text(18, 4, 50)), "");

  const Screen menu = ReadScreen(run.dump_dir, "04");
  EXPECT_EQ(MessageLine(menu), "Enter Function Code - ESC To Terminate");
  for (int row = 5; row <= 10; row++) EXPECT_EQ(Field(menu, row), "") << "row " << row;
  EXPECT_EQ(Trim(menu.Text(17, 4, 50)), "") << "the list box is cleared";
}

// More files than a 16-bit count holds: the count stays in its field and
// the listing still pages.
TEST_F(ParamEntry, FileDirOfMoreFilesThanTheCountHolds) {
  // 32770 is three more than a signed 16-bit count can hold; it would wrap to -32766. The padded
  // numbers keep the names in order, F00000 first.
  for (int i = 0; i < 32770; i++) {
    char name[24];
    std::snprintf(name, sizeof name, "C/WORK/F%05d.TXT", i);
    tree_.file(name, "");
  }
  const RunResult run =
      Run("4{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}{DUMP}{PGDN}{DUMP}{ESC}{DUMP}{ESC}");
  ASSERT_EQ(run.status, 0) << run.stderr_text;

  const Screen first = ReadScreen(run.dump_dir, "01");
  // The count shown stops at 999, and the blanks after it prove that no further digit spills out
  // of the field. The list itself stops earlier, at 299 files.
  EXPECT_EQ(first.Text(15, 68, 13), "Found:  999  ");
  EXPECT_EQ(Trim(first.Text(16, 1, 80)), "");
  EXPECT_EQ(MessageLine(first), "Only The First 299 Files Found Are Listed");
  EXPECT_EQ(first.Text(17, 4, 10), "F00000.TXT");
  // The first page takes F00000 to F00010, eleven files, so the second has to open with F00011.
  EXPECT_EQ(ReadScreen(run.dump_dir, "02").Text(17, 4, 10), "F00011.TXT") << "PgDn pages";

  const Screen menu = ReadScreen(run.dump_dir, "03");
  EXPECT_EQ(MessageLine(menu), "Enter Function Code - ESC To Terminate");
  EXPECT_EQ(Trim(menu.Text(15, 74, 7)), "");
  EXPECT_EQ(Trim(menu.Text(16, 1, 80)), "");
}

TEST_F(ParamEntry, DiskCopyOffersNoListAndEscAtItsToDriveGoesBackToItsFromDrive) {
  // {ENTER} accepts the default A: and moves straight on to the to drive, as DiskCopy asks for
  // neither directory nor file.
  const RunResult run = Run("5{DUMP}{ENTER}{DUMP}{ESC}{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  const Screen from = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(MessageLine(from), "Enter From Drive Spec., Such As C:, PGDN or ESC");
  EXPECT_EQ(Field(from, 5), "A:");
  EXPECT_EQ(Field(from, 8), "A:");
  EXPECT_EQ(Trim(from.Text(17, 4, 50)), "") << "no directory list";
  EXPECT_EQ(MessageLine(ReadScreen(run.dump_dir, "02")),
            "Enter To Drive Spec., Such As A:, PGDN or ESC");
  EXPECT_EQ(MessageLine(ReadScreen(run.dump_dir, "03")),
            "Enter From Drive Spec., Such As C:, PGDN or ESC");
}

TEST_F(ParamEntry, RestoreDefaultsWithTheHomeDirectoryAtTheRoot) {
  const RunResult run = Run("1{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  const Screen s = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(Field(s, 5), "A:");
  EXPECT_EQ(Field(s, 8), "C:");
  EXPECT_EQ(Field(s, 9), "") << "the root has no directory to default to";
  EXPECT_EQ(Field(s, 10), "*.*");
}

TEST_F(ParamEntry, RestorePicksIntoTheToDirectoryAndEscAtItsToDriveShowsTheFromFilePrompt) {
  tree_.dir("C/WORK");
  const RunResult run = Run("1{DOWN}{ENTER}{DUMP}{ENTER}n{DUMP}{ESC}{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  const Screen picked = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(Field(picked, 9), "WORK");
  EXPECT_EQ(Field(picked, 6), "") << "a restore has no from directory";
  EXPECT_EQ(MessageLine(ReadScreen(run.dump_dir, "02")),
            "Enter To Drive Spec., Such As A:, PGDN or ESC");
  EXPECT_EQ(MessageLine(ReadScreen(run.dump_dir, "03")),
            "Enter From File Name , Wild Cards or ESC");
}

TEST_F(ParamEntry, AnotherFromDriveIsScannedAndOfferedAndItsDriveAskedAgain) {
  tree_.dir("B/DISK01/LETTERS");
  // The first {ESC} leaves the list of C: for the from drive, where B: fills the field and is
  // taken without {ENTER}. The second leaves the new list, and the drive is asked again with B:
  // still in it.
  const RunResult run = Run("4{ESC}B:{DUMP}{ESC}{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  const Screen list = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(Trim(list.Text(17, 4, 50)), "B:\\");
  EXPECT_EQ(Trim(list.Text(18, 4, 50)), "B:\\LETTERS");
  const Screen again = ReadScreen(run.dump_dir, "02");
  EXPECT_EQ(MessageLine(again), "Enter From Drive Spec., Such As C:, PGDN or ESC");
  EXPECT_EQ(Field(again, 5), "B:");
}

TEST_F(ParamEntry, CopyFromADisketteDefaultsItsToDriveToThatDiskette) {
  tree_.file("B/DISK01/A.TXT", "a");
  // B: is typed only as the from drive. The three {ENTER} keys accept the from fields as they
  // stand, and the last {ESC} passes over the list to the to drive, which must show B: by itself.
  const RunResult run = Run("2{ESC}B:{ESC}{ENTER}{ENTER}{ENTER}{ESC}{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  const Screen s = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(MessageLine(s), "Enter To Drive Spec., Such As A:, PGDN or ESC");
  EXPECT_EQ(Field(s, 8), "B:");
}

TEST_F(ParamEntry, CopyAsksForAToFileOnlyWhenTheFromFileIsNotAllFiles) {
  tree_.file("C/A.TXT", "a");
  tree_.file("C/B.TXT", "b");
  // To the hard disk, so no estimator runs before the confirmation. A drive
  // field takes its answer as soon as it is full.
  const std::string to_c = "{ESC}{ENTER}{ENTER}";
  // After the pattern, {ESC} leaves the list offered for the target, C: fills the to drive and
  // {ENTER} accepts the to directory. The next prompt is the one in question.
  const RunResult wild = Run("2" + to_c + "*.TXT{ENTER}{ESC}C:{ENTER}{DUMP}");
  EXPECT_EQ(wild.status, kUsedUp) << wild.stderr_text;
  const Screen asked = ReadScreen(wild.dump_dir, "01");
  EXPECT_EQ(MessageLine(asked), "Enter To File Name , Wild Cards or ESC");
  EXPECT_EQ(Field(asked, 10), "");

  // The same keys with the default *.* left in place: the to file prompt is skipped and the
  // confirmation comes at once.
  const RunResult all = Run("2" + to_c + "{ENTER}{ESC}C:{ENTER}{DUMP}");
  EXPECT_EQ(all.status, kUsedUp) << all.stderr_text;
  const Screen confirm = ReadScreen(all.dump_dir, "01");
  EXPECT_EQ(Trim(confirm.Text(13, 13, 54)), "ESC To Terminate - Any Key To Contunue");
}

TEST_F(ParamEntry, PgDnAtTheFromDriveOfXcopySkipsToTheSubDirectoriesQuestion) {
  // {PGDN} takes the remaining from fields with their defaults, which is why *.* stands in row 7
  // although nothing was typed there.
  const RunResult run = Run("3{ESC}{PGDN}{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  const Screen s = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(Trim(s.Text(29, 1, 80)), "Include Sub Directories - ( Y=Yes  N=No )");
  EXPECT_EQ(Field(s, 7), "*.*");
  EXPECT_EQ(MessageLine(s), "");
}

TEST_F(ParamEntry, TheSubDirectoriesQuestionAnswersByKeyAndByClicksOnItsLabels) {
  tree_.file("C/TOP.TXT", "t");
  tree_.file("C/WORK/LOW.TXT", "l");
  struct Case {
    const char* answer;
    bool mouse;
    const char* found;
  };
  // "Y=Yes" covers columns 48 to 52 of row 29 and "N=No" columns 55 to 58, so the clicks try the
  // first and last column of each label. Columns 53 and 60 and row 28 lie outside them.
  const Case cases[] = {
      {"y", false, "2"},
      {"N", false, "1"},
      {"{CLICK 29 48}", true, "2"},
      {"{CLICK 29 52}", true, "2"},
      {"{CLICK 29 55}", true, "1"},
      {"{CLICK 29 58}", true, "1"},
      // Off the labels nothing is answered; the key that follows is.
      {"{CLICK 29 53}{CLICK 29 60}{CLICK 28 50}n", true, "1"},
  };
  for (const Case& c : cases) {
    const RunResult run =
        Run(std::string("3{ESC}{ENTER}{ENTER}{ENTER}") + c.answer + "{DUMP}", c.mouse);
    EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
    const Screen s = ReadScreen(run.dump_dir, "01");
    // The count gives the answer away: TOP.TXT alone makes 1, and with the sub directories LOW.TXT
    // makes it 2.
    EXPECT_EQ(Trim(s.Text(15, 76, 3)), c.found) << c.answer;
    EXPECT_EQ(MessageLine(s), "Enter To Drive Spec., Such As A:, PGDN or ESC") << c.answer;
  }
}

}  // namespace

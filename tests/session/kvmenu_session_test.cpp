// Whole kvmenu runs: headless, on temporary drives, driven by key scripts.
// The machine's header goes first: the host's <sys/stat.h>, which gtest
// pulls in, defines macros that clash with its names.
// clang-format off
#include "platform/dos.h"
// clang-format on

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "platform/core/machine.h"
#include "platform/graph.h"
#include "tests/support/session.h"

namespace {

using session::Options;
using session::Picture;
using session::ReadPicture;
using session::ReadScreen;
using session::RunKvmenu;
using session::RunResult;
using session::Screen;
using session::TempTree;

// Checks kvmenu's screens, palette and exit by running it on temporary drives with scripted keys
// and clicks. Start hands a script to RunKvmenu; the screens dumped on the way are numbered from
// 01, and the one after the exit is named final. Two tests share this process's machine with the
// run: they reset it, set the environment and the current directory first, and inspect what the
// run left before they reset it again. Config builds the files for the palette tests.
class KvmenuSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no run starts without a temporary
    // directory.
    ASSERT_FALSE(tree_.path().empty());
    drive_c_ = tree_.dir("C");
  }

  RunResult Start(const std::string& keys, bool mouse = true) {
    Options options;
    options.keys = keys;
    options.drive_c = drive_c_;
    options.mouse = mouse;
    return RunKvmenu(options, tree_);
  }

  // The function prompt boxed on the message line with every field blank.
  static void ExpectFunctionPrompt(const Screen& s) {
    EXPECT_EQ(s.Text(12, 22, 38), "Enter Function Code - ESC To Terminate");
    EXPECT_EQ(s.Colours(12, 22, 38), std::string(38, 'F'));
    EXPECT_EQ(s.Text(3, 77, 1), " ") << "the function code is blank";
    for (int row = 5; row <= 10; row++) {
      // The full width is compared, so a single character left over from an earlier entry fails.
      EXPECT_EQ(s.Text(row, 30, 31), std::string(31, ' ')) << "field of row " << row;
    }
  }

  // After the exit sequence: status 0, the screen cleared in a text mode.
  void ExpectCleanExit(const RunResult& run) {
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    const Screen last = ReadScreen(run.dump_dir, "final");
    // The menu's graphics screen has 30 rows, so 25 rows show that the program left that mode.
    EXPECT_EQ(last.text.size(), 25u) << "the start mode is back";
    EXPECT_TRUE(last.Blank());
  }

  TempTree tree_;
  std::string drive_c_;
};

TEST_F(KvmenuSession, TheMainScreenRightAfterStart) {
  const RunResult run = Start("{DUMP}{ESC}");
  ExpectCleanExit(run);
  const Screen s = ReadScreen(run.dump_dir, "01");
  ASSERT_EQ(s.text.size(), 30u);

  struct Label {
    int row, col;
    char colour;
    std::string text;
  };
  const Label labels[] = {
      {3, 34, 'F', "Vandrel"},
      {3, 68, 'B', "Function"},
      {4, 68, 'E', "0=Backup"},
      {5, 68, 'E', "1=Restore"},
      {6, 68, 'E', "2=Copy"},
      {7, 68, 'E', "3=Xcopy"},
      {8, 68, 'E', "4=File Dir"},
      {9, 68, 'E', "5=DiskCopy"},
      {10, 68, 'E', "6=Erase"},
      {11, 68, 'E', "7=Create"},
      {12, 68, 'E', "8=Resize"},
      {13, 68, 'E', "9=Tree"},
      {5, 4, 'A', "From Drive Designation:"},
      {6, 4, 'A', "From Directory Name:"},
      {7, 4, 'E', "From File Name:"},
      {8, 4, 'A', "To Drive Designation:"},
      {9, 4, 'A', "To Directory Name:"},
      {10, 4, 'E', "To File Name:"},
      {15, 3, 'F', "Current Directory:"},
      {15, 22, 'F', "C:\\"},
      {15, 68, 'F', "Found:"},
  };
  for (const Label& l : labels) {
    // The label's own length sets how many cells are compared; what stands beside it does not
    // matter.
    const int n = static_cast<int>(l.text.size());
    EXPECT_EQ(s.Text(l.row, l.col, n), l.text);
    EXPECT_EQ(s.Colours(l.row, l.col, n), std::string(n, l.colour)) << l.text;
  }
  ExpectFunctionPrompt(s);

  const Picture p = ReadPicture(run.dump_dir, "01");
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 480);
  const unsigned grey = 0xAAAAAA;  // palette colour 7
  const unsigned cyan = 0x55FFFF;  // palette colour 11
  // The frame is ten pixels thick on each side: i = 9 reaches x = 9 and 630, y = 9 and 470. The
  // black pixels checked after the loop, at x = 10 and y = 469, are the first ones inside it.
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(p.Pixel(i, 300), grey);
    EXPECT_EQ(p.Pixel(639 - i, 300), grey);
    EXPECT_EQ(p.Pixel(300, i), grey);
    EXPECT_EQ(p.Pixel(300, 479 - i), grey);
  }
  EXPECT_EQ(p.Pixel(10, 300), 0u);
  EXPECT_EQ(p.Pixel(300, 469), 0u);
  // ASSERT stops at the first wrong pixel; a missing line would otherwise report 610 failures.
  for (int x = 15; x <= 624; x++) {
    ASSERT_EQ(p.Pixel(x, 15), cyan) << x;
    ASSERT_EQ(p.Pixel(x, 222), cyan) << x;
    ASSERT_EQ(p.Pixel(x, 242), cyan) << x;
    ASSERT_EQ(p.Pixel(x, 446), cyan) << x;
  }
  for (int y = 15; y <= 222; y++) ASSERT_EQ(p.Pixel(15, y), cyan) << y;
  for (int y = 242; y <= 446; y++) ASSERT_EQ(p.Pixel(624, y), cyan) << y;
  // The prompt's box: (166, 176) to (472, 190).
  for (int x = 166; x <= 472; x++) {
    ASSERT_EQ(p.Pixel(x, 176), cyan) << x;
    ASSERT_EQ(p.Pixel(x, 190), cyan) << x;
  }
  // At 8 by 16 pixels a character, the 38 characters from column 22 cover x = 168 to 471 and row
  // 12 covers y = 176 to 191. The sides at 166 and 472 therefore stand just outside the text.
  EXPECT_EQ(p.Pixel(166, 183), cyan);
  EXPECT_EQ(p.Pixel(472, 183), cyan);
  EXPECT_EQ(p.Pixel(165, 183), 0u);
}

TEST_F(KvmenuSession, ALetterAtThePromptAsksAgain) {
  for (bool mouse : {true, false}) {
    const RunResult run = Start("q{DUMP}{ESC}", mouse);
    ExpectCleanExit(run);
    const Screen s = ReadScreen(run.dump_dir, "01");
    ExpectFunctionPrompt(s);
    EXPECT_EQ(s.Text(15, 22, 3), "C:\\") << (mouse ? "mouse" : "keyboard");
  }
}

// Column 70 of row 9 lies on the label "5=DiskCopy", which starts at column 68, so the click and
// the key 5 must lead to the same screen. The first {ESC} leaves the field, the second the
// program.
TEST_F(KvmenuSession, AnAcceptedCodeLeadsToItsFields) {
  // DiskCopy asks for its from drive at once; ESC there is the menu again.
  for (const char* keys : {"{CLICK 9 70}{DUMP}{ESC}{DUMP}{ESC}", "5{DUMP}{ESC}{DUMP}{ESC}"}) {
    const RunResult run = Start(keys, true);
    ExpectCleanExit(run);
    const Screen s = ReadScreen(run.dump_dir, "01");
    EXPECT_EQ(s.Text(12, 17, 47), "Enter From Drive Spec., Such As C:, PGDN or ESC") << keys;
    EXPECT_EQ(s.Text(3, 77, 1), "5");
    ExpectFunctionPrompt(ReadScreen(run.dump_dir, "02"));
  }
  // Here {DUMP} stands only after the first {ESC}, so the menu is screen 01 and not 02.
  const RunResult run = Start("5{ESC}{DUMP}{ESC}", false);
  ExpectCleanExit(run);
  ExpectFunctionPrompt(ReadScreen(run.dump_dir, "01"));
}

TEST_F(KvmenuSession, ClicksOffTheLabelsAreIgnored) {
  // Column 77 of row 5 is past "1=Restore"; row 3 holds the heading.
  const RunResult run = Start("{CLICK 5 77}{CLICK 3 70}{RCLICK 20 40}{DUMP}{ESC}", true);
  ExpectCleanExit(run);
  ExpectFunctionPrompt(ReadScreen(run.dump_dir, "01"));
}

TEST_F(KvmenuSession, EscOrBothButtonsEndTheProgram) {
  struct Case {
    const char* keys;
    bool mouse;
  };
  // Row 3, column 77 is the cell of the function code itself: both buttons end the program there
  // just as they do away from the fields.
  for (const Case& c : {Case{"{ESC}", true}, Case{"{ESC}", false}, Case{"{BOTH 10 10}", true},
                        Case{"{BOTH 3 77}", true}}) {
    ExpectCleanExit(Start(c.keys, c.mouse));
  }
}

TEST_F(KvmenuSession, BothButtonsWithoutAMouseDriverAreNoAnswer) {
  // Without a driver the click is lost and the prompt waits for a key.
  const RunResult run = Start("{BOTH 10 10}{DUMP}{ESC}", false);
  ExpectCleanExit(run);
  ExpectFunctionPrompt(ReadScreen(run.dump_dir, "01"));
}

// The program runs on this process's machine, so what it leaves behind shows.
TEST_F(KvmenuSession, TheExitPutsBackTheHomeDirectoryAndTheStartMode) {
  tree_.dir("C/WORK/LETTERS");
  kv::Machine::resetForTesting();
  // C: has to name this test's directory before chdir can find WORK\LETTERS, so the drive map is
  // set ahead of the first dos call. The last argument 1 replaces a value inherited from the
  // environment, as unsetenv removes one.
  setenv("KV_DRIVES", ("C=" + drive_c_).c_str(), 1);
  setenv("KV_KEYS", "{DUMP}{ESC}", 1);
  unsetenv("KV_SCREEN_DUMP");
  unsetenv("KV_MOUSE");
  ASSERT_NE(gfx::_setvideomode(gfx::_TEXTC80), 0);
  ASSERT_EQ(dos::chdir("C:\\WORK\\LETTERS"), 0);

  Options options;
  options.keys = "{DUMP}{ESC}";
  options.drive_c = drive_c_;
  options.share_machine = true;
  const RunResult run = RunKvmenu(options, tree_);
  ExpectCleanExit(run);

  const Screen s = ReadScreen(run.dump_dir, "01");
  // The path has 15 characters; the sixteenth cell must be blank, which shows that nothing trails
  // it.
  EXPECT_EQ(s.Text(15, 22, 16), "C:\\WORK\\LETTERS ");
  EXPECT_EQ(s.Colours(15, 22, 15), std::string(15, 'F'));
  EXPECT_EQ(kv::machine().video.mode, 3);
  // Drives count from 1 for A:, so 3 is C:.
  EXPECT_EQ(dos::_getdrive(), 3);
  char cwd[80];
  ASSERT_NE(dos::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(cwd, "C:\\WORK\\LETTERS");
  // The machine belongs to the process, so its mode and current directory would otherwise carry
  // over into the next test that uses it.
  kv::Machine::resetForTesting();
}

// The start-up scan of a drive larger than the directory list: silent, and
// the home directory is current again afterwards.
TEST_F(KvmenuSession, StartsOnADriveWithMoreDirectoriesThanTheList) {
  // Twenty directories with fifteen each, and HOME below one of them, make 321 under the root.
  // HOME lies in D29, the last of the twenty.
  for (int i = 0; i < 20; i++) {
    for (int j = 0; j < 15; j++)
      tree_.dir("C/D" + std::to_string(10 + i) + "/S" + std::to_string(j));
  }
  tree_.dir("C/D29/S9/HOME");
  kv::Machine::resetForTesting();
  setenv("KV_DRIVES", ("C=" + drive_c_).c_str(), 1);
  setenv("KV_KEYS", "{DUMP}{ESC}", 1);
  unsetenv("KV_SCREEN_DUMP");
  unsetenv("KV_MOUSE");
  ASSERT_EQ(dos::chdir("C:\\D29\\S9\\HOME"), 0);

  Options options;
  options.keys = "{DUMP}{ESC}";
  options.drive_c = drive_c_;
  options.share_machine = true;
  const RunResult run = RunKvmenu(options, tree_);
  ExpectCleanExit(run);
  const Screen s = ReadScreen(run.dump_dir, "01");
  ExpectFunctionPrompt(s);
  EXPECT_EQ(s.Text(15, 22, 14), "C:\\D29\\S9\\HOME");
  // Row 29 must be blank in its whole inner width: a scan that overruns the list is to leave no
  // message there.
  EXPECT_EQ(s.Text(29, 4, 73), std::string(73, ' '));
  char cwd[80];
  ASSERT_NE(dos::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(cwd, "C:\\D29\\S9\\HOME");
  kv::Machine::resetForTesting();
}

// A configuration file of the given size: mode 18 and 16 palette colours.
std::string Config(size_t size, unsigned colour7) {
  std::string bytes(size, ' ');
  bytes.replace(12, 2, "18");
  // Each component has six bits, with red in the lowest byte and blue in the highest. Colour 11,
  // 0x3F3F15, is thus red 0x15, green and blue 0x3F; scaled from 63 to 255 it becomes the 0x55FFFF
  // expected in the picture.
  const unsigned vga[16] = {0,        0x2A0000, 0x2A00,   0x2A2A00, 0x2A,     0x2A002A,
                            0x152A,   0x2A2A2A, 0x151515, 0x3F1515, 0x153F15, 0x3F3F15,
                            0x15153F, 0x3F153F, 0x153F3F, 0x3F3F3F};
  for (int i = 0; i < 16; i++) {
    const std::string field = std::to_string(i == 7 ? colour7 : vga[i]);
    bytes.replace(14 + 8 * i, field.size(), field);
  }
  return bytes;
}

TEST_F(KvmenuSession, AConfigurationFileSetsThePalette) {
  struct Case {
    const char* name;
    size_t size;
  };
  // 512 bytes is one more than the length refused in the next test, and 600 shows that a longer
  // file is accepted too.
  for (const Case& c : {Case{"KVCFIG.CFG", 512}, Case{"KVMCFIG.CFG", 600}}) {
    // A tree for each case keeps the first configuration file off the drive of the second run.
    TempTree tree;
    const std::string drive = tree.dir("C");
    tree.file(std::string("C/") + c.name, Config(c.size, 63));  // colour 7 pure red
    Options options;
    options.keys = "{DUMP}{ESC}";
    options.drive_c = drive;
    const RunResult run = RunKvmenu(options, tree);
    ExpectCleanExit(run);
    const Picture p = ReadPicture(run.dump_dir, "01");
    ASSERT_EQ(p.width, 640) << c.name;
    // The value 63 is 0x3F in the red byte alone, which scales to full red.
    EXPECT_EQ(p.Pixel(3, 3), 0xFF0000u) << "the frame in colour 7, " << c.name;
    EXPECT_EQ(p.Pixel(15, 100), 0x55FFFFu) << "colour 11 from the file";
  }
}

TEST_F(KvmenuSession, AShortConfigurationFileEndsWithTheMessage) {
  tree_.file("C/KVCFIG.CFG", Config(511, 63));
  const RunResult run = Start("{ESC}");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  const Screen last = ReadScreen(run.dump_dir, "final");
  // A short file is no failure of the system: no system text follows.
  bool found = false;
  for (const std::string& line : last.text) {
    // Trailing blanks are cut and the whole row compared, so a row with further text after the
    // message does not match. On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0,
    // leaving an empty string.
    found = found || line.substr(0, line.find_last_not_of(' ') + 1) == "Read Error kvcfig.cfg";
  }
  EXPECT_TRUE(found) << "the error output is the screen";
}

}  // namespace

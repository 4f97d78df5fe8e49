// The functions that do their own work, through the menu: Copy of marked
// files over diskettes of either kind, Erase, Create and Resize.
#include <filesystem>
#include <string>

#include "menu_run.h"

namespace menurun {
namespace {

namespace fs = std::filesystem;

// Drives the menu program with scripted keys or mouse clicks and judges Copy, Erase, Create and
// Resize by two kinds of evidence: the screens the script dumped and the files left on drive C: or
// on the diskettes. A test first lays out host files, then passes one key string to Run, and
// afterwards reads the dumps by number, "01" being the first {DUMP} in the string. Inserting a
// {DUMP} therefore renumbers the ones after it, and adding or renaming a file can move the marks,
// because the keys pick list entries by position. The parameterized suites repeat one script over
// diskette kinds, input devices or file counts.
struct CopyCase {
  const char* name;
  // Handed to DisketteBox to choose the kind of diskette; false gives host directories that a test
  // can walk directly, as BeyondTheList does.
  bool images;
  bool mouse;  // the estimator, the confirmation and the prompt answered by buttons
};

// MenuRun is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CopyOverDiskettes : public MenuRun, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyOverDiskettes, MarkedFilesGoFirstFitWithOnePromptForTheSecondDiskette) {
  const DisketteBox box(tree_.path() + "/A", GetParam().images);
  // One answer string serves the estimator, the confirmation and the diskette prompt, so the mouse
  // case follows the same path as the keyboard cases.
  const std::string answer = GetParam().mouse ? "{CLICK 20 20}" : "x";
  // The sizes force the split: BIG and MID come to 1200 KB and are expected together on the first
  // diskette, while SMALL would raise the total to 1500 KB and has to wait for the second.
  const std::string big = Pattern(700 * 1024, 1), mid = Pattern(500 * 1024, 2),
                    note = Pattern(100, 3), small = Pattern(300 * 1024, 4);
  // The names are in alphabetical order, which the marking keys depend on: two ENTERs mark BIG and
  // MID, DOWN steps over NOTE, and the next ENTER marks SMALL.
  HostFile(C("WORK/BIG.DAT"), big);
  HostFile(C("WORK/MID.DAT"), mid);
  HostFile(C("WORK/NOTE.TXT"), note);
  HostFile(C("WORK/SMALL.DAT"), small);
  SetHostAttr(C("WORK/BIG.DAT"), 0x20);
  SetHostAttr(C("WORK/MID.DAT"), 0x21);
  SetHostAttr(C("WORK/SMALL.DAT"), 0x01);
  // The second diskette already holds a read-only SMALL.DAT of other bytes.
  box.Put(2, "SMALL.DAT", "old copy", 0x01);

  // Marks on BIG, MID and SMALL (NOTE passed over); the to drive A:, its
  // root; a key at the estimator and one at the confirmation.
  const RunResult run =
      Run(std::string(kCopyWorkSelect) + "{ENTER}{ENTER}{DOWN}{ENTER}{ESC}{ENTER}{ENTER}" + answer +
              "{DUMP}" + answer + "{DUMP}{SWAP A}" + answer + "{DUMP}",
          box.Drive(), GetParam().mouse);
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;

  const Screen confirm = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(MessageLine(confirm), "COPY C:\\WORK\\*.* A:\\");
  EXPECT_EQ(Trim(confirm.Text(11, 3, 64)), "3 Of 4 Files Marked") << "beside the wild card";
  EXPECT_EQ(Trim(confirm.Text(17, 4, 40)), "C:\\WORK\\BIG.DAT") << "the copy list";
  EXPECT_EQ(Trim(confirm.Text(18, 4, 40)), "C:\\WORK\\MID.DAT");
  EXPECT_EQ(Trim(confirm.Text(19, 4, 40)), "C:\\WORK\\SMALL.DAT");

  // Dumped after the confirmation is answered but before {SWAP A}, so the first diskette is
  // finished and still in the drive.
  const Screen prompt = ReadScreen(run.dump_dir, "02");
  EXPECT_EQ(Trim(prompt.Text(29, 10, 70)), "Mount Formatted Diskette In Drive A: - Press Any Key");
  EXPECT_EQ(Trim(prompt.Text(17, 4, 40)), "C:\\WORK\\SMALL.DAT") << "what is left to copy";
  EXPECT_EQ(Trim(prompt.Text(18, 4, 40)), "");

  const Screen menu = ReadScreen(run.dump_dir, "03");
  EXPECT_TRUE(AtFunctionPrompt(menu)) << "no prompt after the last file: " << Row(menu, 29);
  EXPECT_EQ(Row(menu, 29), "Files Copied: 3") << "what was done, without a key";
  EXPECT_EQ(Row(menu, 11), "7=Create") << "the count goes with the confirmation";

  EXPECT_TRUE(Same(box.Bytes(1, "BIG.DAT"), big));
  EXPECT_TRUE(Same(box.Bytes(1, "MID.DAT"), mid));
  EXPECT_FALSE(box.Holds(1, "SMALL.DAT"));
  EXPECT_FALSE(box.Holds(1, "NOTE.TXT"));
  EXPECT_TRUE(Same(box.Bytes(2, "SMALL.DAT"), small));
  EXPECT_FALSE(box.Holds(2, "BIG.DAT"));
  EXPECT_FALSE(box.Holds(2, "NOTE.TXT"));
  // New targets are normal; a replaced one takes its source's attribute.
  EXPECT_EQ(box.Attr(1, "BIG.DAT"), 0u);
  // MID's source is 0x21, read-only plus archive, so a 0 here shows that neither bit was carried
  // over to a new file.
  EXPECT_EQ(box.Attr(1, "MID.DAT"), 0u);
  EXPECT_EQ(box.Attr(2, "SMALL.DAT"), 0x01u);
  EXPECT_EQ(box.Check(1), "");
  EXPECT_EQ(box.Check(2), "");
  // The sources are as they were.
  EXPECT_EQ(HostAttr(C("WORK/BIG.DAT")), 0x20u);
  EXPECT_EQ(HostAttr(C("WORK/MID.DAT")), 0x21u);
  EXPECT_EQ(HostAttr(C("WORK/SMALL.DAT")), 0x01u);
  EXPECT_TRUE(Same(Slurp(C("WORK/MID.DAT")), mid));
}

INSTANTIATE_TEST_SUITE_P(BoxOf, CopyOverDiskettes,
                         ::testing::Values(CopyCase{"Directories", false, false},
                                           CopyCase{"Images", true, false},
                                           CopyCase{"DirectoriesByButtons", false, true}),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                           // The name becomes the suffix of the test's name, so it must be unique
                           // within the suite and free of spaces and punctuation.
                           return std::string(info.param.name);
                         });

using FileOpsThroughMenu = MenuRun;

TEST_F(FileOpsThroughMenu, EraseRemovesTheMarkedFilesAndReportsTheOneLeft) {
  // Each file holds its own name, so a survivor can be recognised by its content. Of the seven
  // ENTERs in the script, four lead to the file list, the same number the next test sends before
  // its ESC, and the last three mark A, B and C.
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) {
    HostFile(C(std::string("WORK/") + name), name);
  }
  // The read-only bit is what makes this one removal fail, giving a count of two removed and one
  // left.
  SetHostAttr(C("WORK/B.TXT"), 0x01);
  // A, B and C marked; D kept.
  const RunResult run =
      Run("6{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ESC}{DUMP}x{DUMP}x{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;

  const Screen confirm = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(MessageLine(confirm), "ERASE C:\\WORK\\*.*");
  EXPECT_EQ(Trim(confirm.Text(11, 3, 64)), "3 Of 4 Files Marked");
  const Screen report = ReadScreen(run.dump_dir, "02");
  EXPECT_EQ(Trim(report.Text(17, 4, 40)), "C:\\WORK\\B.TXT") << "only what is left";
  EXPECT_EQ(Trim(report.Text(18, 4, 40)), "");
  // Just the first character after the label is compared, so whatever else stands on that row does
  // not matter.
  EXPECT_EQ(After(report, "Files Not Removed:").substr(0, 1), "1");
  EXPECT_NE(RowOf(report, "Press A Key"), 0);
  // A removal that failed costs one more key: the second x leaves the report, and only then does
  // the menu show the count of removed files.
  const Screen menu = ReadScreen(run.dump_dir, "03");
  EXPECT_TRUE(AtFunctionPrompt(menu));
  EXPECT_EQ(Row(menu, 29), "Files Removed: 2");

  EXPECT_FALSE(fs::exists(C("WORK/A.TXT")));
  EXPECT_EQ(Slurp(C("WORK/B.TXT")), "B.TXT");
  EXPECT_FALSE(fs::exists(C("WORK/C.TXT")));
  EXPECT_EQ(Slurp(C("WORK/D.TXT")), "D.TXT");
}

TEST_F(FileOpsThroughMenu, EraseOfEverythingAsMarkedWaitsForNothing) {
  HostFile(C("WORK/A.TXT"), "a");
  HostFile(C("WORK/B.TXT"), "b");
  // ESC with nothing marked keeps the whole list.
  const RunResult run = Run("6{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}{ESC}x{DUMP}1{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  // Dumped straight after the x at the confirmation. With nothing left over there is no report to
  // dismiss, unlike in the test above.
  const Screen menu = ReadScreen(run.dump_dir, "01");
  EXPECT_TRUE(AtFunctionPrompt(menu));
  EXPECT_EQ(Row(menu, 29), "Files Removed: 2");
  // RowOf gives 0 when the text is on no row. The 1 typed before this dump starts another
  // function, which must clear the old count.
  EXPECT_EQ(RowOf(ReadScreen(run.dump_dir, "02"), "Files Removed"), 0)
      << "gone with the next function";
  EXPECT_FALSE(fs::exists(C("WORK/A.TXT")));
  EXPECT_FALSE(fs::exists(C("WORK/B.TXT")));
}

TEST_F(FileOpsThroughMenu, AFileWhosePathWouldBeCutIsNotErasedAsAnother) {
  // C:\ and five directories down to FOX, 47 characters; AB fits a list
  // entry whole, AB.TXT cut to 50 characters would read as AB.
  const std::string fox = "ALPHADIR/BRAVODIR/CHARLIE1/DELTADIR/ECHO/FOX/";
  HostFile(C(fox + "AB"), "the file AB");
  HostFile(C(fox + "AB.TXT"), "the file AB.TXT");
  // An erase of *.TXT there; a selection, if any, ended with all kept, and
  // the confirmation answered.
  const RunResult run = Run(
      "6{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{ENTER}{ENTER}{ENTER}*.TXT{ENTER}{DUMP}{ESC}xx{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  EXPECT_EQ(Trim(ReadScreen(run.dump_dir, "01").Text(17, 4, 50)), "") << "nothing to offer";
  EXPECT_EQ(Slurp(C(fox + "AB")), "the file AB");
  EXPECT_EQ(Slurp(C(fox + "AB.TXT")), "the file AB.TXT");
}

// Each case types the name, dumps, confirms with x and then sends its answer. A new file has an
// empty answer because no question is expected for it. Only y or Y may empty an existing file; the
// other answers must return to the menu without waiting for a key, and a read-only file must
// survive even a Y.
TEST_F(FileOpsThroughMenu, CreateAsksBeforeItEmptiesAnExistingFile) {
  struct Case {
    const char* what;
    bool exists;
    unsigned attr;
    const char* answer;
    const char* shown;  // row 18 after the answer, nullptr when back at the menu
    // Also true for the new file, whose expected content is empty as well.
    bool emptied;
  } const cases[] = {
      {"a new file", false, 0, "", "File Created", true},
      {"an existing file, n", true, 0, "n", nullptr, false},
      {"an existing file, N", true, 0, "N", nullptr, false},
      {"an existing file, ESC", true, 0, "{ESC}", nullptr, false},
      {"an existing file, y", true, 0, "y", "File Created", true},
      {"an existing file, Y", true, 0, "Y", "File Created", true},
      {"a read-only file, Y", true, 0x01, "Y", "Couldn't Create", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one tree, so the OLD.TXT of the case before, possibly emptied or read-only,
    // has to go before the next one starts.
    fs::remove_all(C("WORK"));
    tree_.dir("C/WORK");
    if (c.exists) {
      HostFile(C("WORK/OLD.TXT"), "kept");
      SetHostAttr(C("WORK/OLD.TXT"), c.attr);
    }
    const RunResult run =
        Run(std::string("7{DOWN}{ENTER}{ENTER}{ENTER}OLD.TXT{ENTER}{DUMP}x") + c.answer + "{DUMP}");
    EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
    EXPECT_EQ(MessageLine(ReadScreen(run.dump_dir, "01")), "C:\\WORK\\OLD.TXT");
    const Screen s = ReadScreen(run.dump_dir, "02");
    if (c.shown == nullptr) {
      EXPECT_TRUE(AtFunctionPrompt(s)) << "no key awaited: " << Row(s, 18);
    } else {
      EXPECT_EQ(Row(s, 18), c.shown);
      EXPECT_EQ(Row(s, 19), "C:\\WORK\\OLD.TXT");
      EXPECT_EQ(Row(s, 23), "Press A Key . . . .");
    }
    EXPECT_EQ(Slurp(C("WORK/OLD.TXT")), c.emptied ? "" : "kept");
  }
}

// The first dump shows the current size, the second the outcome after the case's own keys, and the
// third the menu after a further x. A cancelled case is already back at the menu in the second
// dump, so its third is not examined.
TEST_F(FileOpsThroughMenu, ResizeCutsOrExtendsAfterItsOwnConfirmation) {
  const std::string bytes = Pattern(1000, 9);
  struct Case {
    const char* what;
    long before;       // -1: the file is missing
    const char* keys;  // from the size field on
    bool mouse;
    long after;
    const char* outcome;        // row 25, nullptr when cancelled
    // Rows that leave this out get "WORK/"; the root case alone passes an empty string, which also
    // changes the keys that pick the directory.
    const char* dir = "WORK/";  // where the file is; "" for the root
  } const cases[] = {
      {"cut", 1000, "400{ENTER}x", false, 400, "New File Size Is:      400"},
      {"extended", 400, "1000{ENTER}x", false, 1000, "New File Size Is:      1000"},
      {"one button goes on", 1000, "400{ENTER}{CLICK 15 40}", true, 400,
       "New File Size Is:      400"},
      {"ESC cancels", 1000, "400{ENTER}{ESC}", false, 1000, nullptr},
      {"both buttons cancel", 1000, "400{ENTER}{BOTH 15 40}", true, 1000, nullptr},
      {"a missing file is made empty", -1, "{ESC}", false, 0, nullptr},
      {"a file in the root", 1000, "10{ENTER}x", false, 10, "New File Size Is:      10", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(C("WORK"));
    tree_.dir("C/WORK");
    // The root case puts its file outside WORK, so clearing WORK does not remove it.
    fs::remove(C("DATA.BIN"));
    const std::string path = C(std::string(c.dir) + "DATA.BIN");
    if (c.before >= 0) HostFile(path, bytes.substr(0, c.before));
    // The list holds C:\ and C:\WORK.
    const std::string pick = *c.dir == '\0' ? "{ENTER}" : "{DOWN}{ENTER}";
    const RunResult run = Run(
        "8" + pick + "{ENTER}{ENTER}DATA.BIN{ENTER}{DUMP}" + c.keys + "{DUMP}x{DUMP}", "", c.mouse);
    EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
    const Screen asked = ReadScreen(run.dump_dir, "01");
    // A missing file is shown with a current size of 0, the same as an empty one.
    EXPECT_EQ(After(asked, "Current Size Is:"), std::to_string(c.before < 0 ? 0 : c.before));
    EXPECT_EQ(RowOf(asked, "Contunue"), 0) << "no confirmation of a command line";
    const Screen outcome = ReadScreen(run.dump_dir, "02");
    if (c.outcome != nullptr) {
      EXPECT_EQ(Trim(outcome.Text(25, 25, 40)), c.outcome);
      EXPECT_EQ(Trim(outcome.Text(27, 13, 54)), "Press A Key . . . .");
      EXPECT_TRUE(AtFunctionPrompt(ReadScreen(run.dump_dir, "03")));
    } else {
      EXPECT_TRUE(AtFunctionPrompt(outcome)) << Row(outcome, 25);
    }
    // Builds the expected bytes from the starting content. Going from 400 to 1000 keeps the 400
    // pattern bytes and adds 600 zeros; going from 1000 to 400 keeps the first 400. A missing file
    // starts from nothing and ends at length 0.
    std::string expected = bytes.substr(0, c.before < 0 ? 0 : c.before);
    if (c.after > static_cast<long>(expected.size())) expected.resize(c.after, '\0');
    expected.resize(c.after);
    EXPECT_TRUE(Same(Slurp(path), expected));
  }
}

// The confirmation must show the number as it was understood, not as typed: reading stops at the
// first character that is not a digit, so "1O00" with a letter O gives 1 and "abc" gives 0, and a
// leading zero is dropped. ESC then cancels, which leaves the file at 1000 bytes and lets the
// cases share it without a reset.
TEST_F(FileOpsThroughMenu, ResizeConfirmsTheSizeAsItWillBeSet) {
  HostFile(C("WORK/DATA.BIN"), Pattern(1000, 9));
  struct Case {
    const char* typed;
    const char* shown;
  } const cases[] = {{"400", "400"}, {"1O00", "1"}, {"abc", "0"}, {"0400", "400"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const RunResult run = Run(std::string("8{DOWN}{ENTER}{ENTER}{ENTER}DATA.BIN{ENTER}") + c.typed +
                              "{ENTER}{DUMP}{ESC}");
    EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
    EXPECT_EQ(After(ReadScreen(run.dump_dir, "01"), "File Size Will Be:"), c.shown);
    EXPECT_EQ(fs::file_size(C("WORK/DATA.BIN")), 1000u);
  }
}

TEST_F(FileOpsThroughMenu, ResizeOfAReadOnlyFileSaysItCannotOpenIt) {
  HostFile(C("WORK/RO.TXT"), "kept");
  SetHostAttr(C("WORK/RO.TXT"), 0x01);
  // No size is typed: the error is expected right after the file name, and the x dismisses it.
  const RunResult run = Run("8{DOWN}{ENTER}{ENTER}{ENTER}RO.TXT{ENTER}{DUMP}x{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  const Screen s = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(Trim(s.Text(27, 20, 40)), "Unable To Open C:\\WORK\\RO.TXT");
  EXPECT_EQ(Trim(s.Text(28, 13, 54)), "Press A Key . . . .");
  EXPECT_TRUE(AtFunctionPrompt(ReadScreen(run.dump_dir, "02")));
  EXPECT_EQ(Slurp(C("WORK/RO.TXT")), "kept");
}

// More files than the list holds: the list says it is partial, and Copy and
// Erase touch the 299 files it names, none beyond.
struct BeyondCase {
  const char* name;
  int files;
  bool erase;
};

class BeyondTheList : public MenuRun, public ::testing::WithParamInterface<BeyondCase> {};

TEST_P(BeyondTheList, OnlyTheListedFilesAreTouched) {
  const BeyondCase& c = GetParam();
  const DisketteBox box(tree_.path() + "/A", false);
  // Made beforehand, so the Copy script can type OUT and go on without a question about creating
  // it.
  box.Dir(1, "OUT");
  for (int i = 0; i < c.files; i++) {
    char name[16];
    // Zero padding makes name order equal number order, and the eight characters fit the buffer
    // with their terminator. The name doubles as the content, so a copy that received another
    // file's bytes would show.
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    HostFile(C(std::string("WORK/") + name), name);
  }
  // The selection ended with every listed file kept; Copy goes to A:\OUT
  // past the estimator; the confirmation answered.
  const std::string keys = c.erase
                               ? std::string("6{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}{DUMP}{ESC}x")
                               : std::string(kCopyWorkSelect) + "{DUMP}{ESC}{ENTER}OUT{ENTER}xx";
  const RunResult run = Run(keys + "{DUMP}", box.Drive());
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;

  // Both scripts dump once inside the selection, before its ESC, and the {DUMP} added at Run comes
  // second, so the numbers hold for Copy and Erase alike.
  const Screen selection = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(Trim(selection.Text(12, 13, 54)), "Only The First 299 Files Found Are Listed");
  EXPECT_EQ(Trim(selection.Text(29, 10, 8)), "299") << "files in the list";
  EXPECT_TRUE(AtFunctionPrompt(ReadScreen(run.dump_dir, "02")));

  int left = 0;
  for (const auto& entry : fs::directory_iterator(C("WORK"))) left += entry.is_regular_file();
  if (c.erase) {
    // What is beyond the list must survive: 2 files of 301, or 51 of 350.
    EXPECT_EQ(left, c.files - 299);
  } else {
    EXPECT_EQ(left, c.files);
    int copied = 0;
    for (const auto& entry : fs::directory_iterator(tree_.path() + "/A/DISK01/OUT")) {
      copied += entry.is_regular_file();
      EXPECT_EQ(Slurp(entry.path().string()), entry.path().filename().string());
    }
    EXPECT_EQ(copied, 299);
  }
}

// 301 lies just past the 299 listed and 350 well past it, for both functions.
INSTANTIATE_TEST_SUITE_P(
    Files, BeyondTheList,
    ::testing::Values(BeyondCase{"Copy301", 301, false}, BeyondCase{"Copy350", 350, false},
                      BeyondCase{"Erase301", 301, true}, BeyondCase{"Erase350", 350, true}),
    [](const ::testing::TestParamInfo<BeyondCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace menurun

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fileops_machine.h"
#include "func/fileops/fileops.h"
#include "func/state.h"
#include "platform/dos.h"

namespace {

using test::ReadHostFile;

struct CreateCase {
  const char* name;
  bool exists;
  bool read_only;
  const char* keys;
  bool emptied;       // else the old contents stay
  const char* shown;  // row 18 from column 21, trimmed; "" when the box stays blank
  bool waits;         // a key after the report
};

const char kOld[] = "old contents";

// Only y, Y or a key other than n, N and ESC empties an existing file; a
// file that could not be made is reported and waits like one that was.
const CreateCase kCreateCases[] = {
    {"NewFile", false, false, "x", true, "File Created", true},
    {"ExistingAnsweredN", true, false, "N", false, "File Already Exists - Overwrite ?\ty or n",
     false},
    {"ExistingAnsweredLowerN", true, false, "n", false, "File Already Exists - Overwrite ?\ty or n",
     false},
    {"ExistingAnsweredEsc", true, false, "{ESC}", false,
     "File Already Exists - Overwrite ?\ty or n", false},
    {"ExistingAnsweredY", true, false, "Yx", true, "File Created", true},
    {"ExistingAnsweredLowerY", true, false, "yx", true, "File Created", true},
    {"ExistingAnsweredAnotherKey", true, false, "qx", true, "File Created", true},
    {"ReadOnlyAnsweredY", true, true, "yx", false, "Couldn't Create", true},
};

class FileCreateTest : public test::FileOpsTest,
                       public ::testing::WithParamInterface<CreateCase> {};

TEST_P(FileCreateTest, CreateAnswers) {
  const CreateCase& c = GetParam();
  std::string keys = std::string(c.keys) + (c.waits ? "" : "z");
  StartDrives(keys.c_str());
  test::MakeDirs(C("WORK"));
  if (c.exists) test::WriteFile(C("WORK/NEW.TXT"), kOld);
  if (c.read_only) test::SetAttr("C:\\WORK\\NEW.TXT", 0x01);
  std::strcpy(work_str, "C:\\WORK\\NEW.TXT");

  FileCreate();

  ASSERT_TRUE(test::HostExists(C("WORK/NEW.TXT")));
  EXPECT_EQ(ReadHostFile(C("WORK/NEW.TXT")), c.emptied ? "" : kOld);
  std::string row18 = Row(18, 21, 60);
  row18.erase(row18.find_last_not_of(' ') + 1);
  row18.erase(0, row18.find_first_not_of(' '));
  EXPECT_EQ(row18, c.shown);
  if (c.waits) {
    // The outcome has the path below it and asks for a key.
    EXPECT_NE(Row(19).find("C:\\WORK\\NEW.TXT"), std::string::npos);
    EXPECT_NE(Row(23).find("Press A Key . . . ."), std::string::npos);
  }
  // A wait takes the last key of the script; no wait leaves the extra one.
  EXPECT_EQ(dos::kbhit() != 0, !c.waits);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileCreateTest, ::testing::ValuesIn(kCreateCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ResizeCase {
  const char* name;
  const char* dir;   // search_dir, "" for the root
  const char* file;  // searchfile
  int before;        // -1: the file is missing
  const char* keys;
  int after;
  const char* outcome;  // row 25 from column 25, "" when cancelled
};

const ResizeCase kResizeCases[] = {
    {"CutTo400", "WORK", "R.TXT", 1000, "400{ENTER}xx", 400, "New File Size Is:"},
    {"ExtendTo1000", "WORK", "R.TXT", 400, "1000{ENTER}xx", 1000, "New File Size Is:"},
    {"AcceptedUnchanged", "WORK", "R.TXT", 400, "{ENTER}xx", 400, "New File Size Is:"},
    {"EscAtTheConfirmation", "WORK", "R.TXT", 1000, "400{ENTER}{ESC}", 1000, ""},
    {"EscAtTheSize", "WORK", "R.TXT", 1000, "{ESC}", 1000, ""},
    {"MissingFileIsMadeEmpty", "WORK", "R.TXT", -1, "{ESC}", 0, ""},
    {"FileInTheRoot", "", "ROOT.TXT", 1000, "10{ENTER}xx", 10, "New File Size Is:"},
    {"NegativeSizeIsRefused", "WORK", "R.TXT", 1000, "-5{ENTER}xx", 1000, "File Size Not Changed:"},
};

class FileResizeTest : public test::FileOpsTest,
                       public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(FileResizeTest, ResizeAnswers) {
  const ResizeCase& c = GetParam();
  StartDrives(c.keys);
  test::MakeDirs(C("WORK"));
  std::string host = *c.dir ? C(std::string(c.dir) + "/" + c.file) : C(c.file);
  if (c.before >= 0) test::WriteFile(host, test::Pattern(c.before));
  std::strcpy(dr_spec, "C:");
  std::strcpy(search_dir, c.dir);
  std::strcpy(searchfile, c.file);
  drive_no = 3;

  FileResize();

  std::string expected_path =
      std::string("C:\\") + (*c.dir ? std::string(c.dir) + "\\" : "") + c.file;
  EXPECT_STREQ(work_str, expected_path.c_str());
  std::string bytes = ReadHostFile(host);
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(c.after));
  // What was kept is the file's start; what was added is zero bytes.
  const int before = c.before < 0 ? 0 : c.before;
  const int kept = before < c.after ? before : c.after;
  EXPECT_EQ(bytes.substr(0, kept), test::Pattern(before).substr(0, kept));
  EXPECT_EQ(bytes.substr(kept), std::string(c.after - kept, '\0'));
  EXPECT_EQ(dos::kbhit(), 0);  // every answer was read, and no more asked
  // The file was closed: its handle is the first free one again.
  int handle = -1;
  ASSERT_EQ(dos::_dos_creatnew("C:\\PROBE", 0, &handle), 0u);
  EXPECT_EQ(handle, 5);
  dos::_dos_close(handle);
  char current[80];
  EXPECT_STREQ(dos::_getdcwd(3, current, 80), *c.dir ? "C:\\WORK" : "C:\\");
}

INSTANTIATE_TEST_SUITE_P(Cases, FileResizeTest, ::testing::ValuesIn(kResizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What Resize shows on the way: the sizes, the answer and the outcome.
TEST_F(FileResizeTest, ShowsTheSizesAndTheOutcome) {
  StartDrives("400{ENTER}x{DUMP}x");
  KeepDumps();
  test::MakeDirs(C("WORK"));
  test::WriteFile(C("WORK/R.TXT"), test::Pattern(1000));
  std::strcpy(dr_spec, "C:");
  std::strcpy(search_dir, "WORK");
  std::strcpy(searchfile, "R.TXT");
  drive_no = 3;
  FileResize();
  EXPECT_EQ(DumpRow(1, 19).substr(24, 28), "Current Size Is:       1000 ");
  EXPECT_EQ(DumpRow(1, 21).substr(24, 28), "Enter New File Size:   400  ");
  EXPECT_EQ(DumpRow(1, 23).substr(24, 28), "File Size Will Be:     400  ");
  EXPECT_EQ(DumpRow(1, 25).substr(24, 28), "New File Size Is:      400  ");
  EXPECT_NE(DumpRow(1, 27).find("Press A Key . . . ."), std::string::npos);
  // The lower box is cleared on the way out.
  EXPECT_EQ(Row(25), std::string(80, ' '));
}

TEST_F(FileResizeTest, FileThatCannotBeOpenedIsReported) {
  StartDrives("{DUMP}x");
  KeepDumps();
  test::MakeDirs(C("WORK"));
  test::WriteFile(C("WORK/R.TXT"), "read-only");
  test::SetAttr("C:\\WORK\\R.TXT", 0x01);
  std::strcpy(dr_spec, "C:");
  std::strcpy(search_dir, "WORK");
  std::strcpy(searchfile, "R.TXT");
  drive_no = 3;
  FileResize();
  EXPECT_EQ(DumpRow(1, 27).substr(19, 28), "Unable To Open C:\\WORK\\R.TXT");
  EXPECT_NE(DumpRow(1, 28).find("Press A Key . . . ."), std::string::npos);
  EXPECT_EQ(ReadHostFile(C("WORK/R.TXT")), "read-only");
  EXPECT_EQ(dos::kbhit(), 0);
}

}  // namespace

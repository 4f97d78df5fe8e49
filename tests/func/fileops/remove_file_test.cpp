#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fileops_machine.h"
#include "func/fileops/fileops.h"
#include "func/state.h"
#include "platform/dos.h"

namespace {

struct RemoveCase {
  const char* name;
  std::vector<const char*> listed;  // the entries of the list, "" for a blank one
  const char* read_only;            // a listed file that cannot be removed, or nullptr
  const char* left;                 // what stays in C:\WORK
  const char* keys;                 // a wait only when a file stayed
  const char* done;                 // told at the next function prompt
};

// C:\WORK holds A.TXT, B.TXT and C.TXT; only the listed ones go, in list order.
const RemoveCase kRemoveCases[] = {
    {"AllThree",
     {"C:\\WORK\\A.TXT", "C:\\WORK\\B.TXT", "C:\\WORK\\C.TXT"},
     nullptr,
     "",
     nullptr,
     "Files Removed: 3"},
    {"SecondReadOnly",
     {"C:\\WORK\\A.TXT", "C:\\WORK\\B.TXT", "C:\\WORK\\C.TXT"},
     "C:\\WORK\\B.TXT",
     "B.TXT",
     "x",
     "Files Removed: 2"},
    {"NothingSelected", {"", "", ""}, nullptr, "A.TXT B.TXT C.TXT", nullptr, "Files Removed: 0"},
    {"TwoOfStarDotStar",
     {"C:\\WORK\\A.TXT", "C:\\WORK\\C.TXT"},
     nullptr,
     "B.TXT",
     nullptr,
     "Files Removed: 2"},
    {"BlankEntryBetween",
     {"C:\\WORK\\A.TXT", "", "C:\\WORK\\C.TXT"},
     nullptr,
     "B.TXT",
     nullptr,
     "Files Removed: 2"},
    // A file that is already gone has nothing left to tell.
    {"AlreadyGone",
     {"C:\\WORK\\GONE.TXT", "C:\\WORK\\A.TXT"},
     nullptr,
     "B.TXT C.TXT",
     nullptr,
     "Files Removed: 1"},
};

class RemoveFileTest : public test::FileOpsTest, public ::testing::WithParamInterface<RemoveCase> {
 protected:
  static std::string ListBox() {
    std::string text;
    for (int row = 17; row <= 27; row++) text += Row(row) + "\n";
    return text;
  }
  void StartErase(const char* keys) {
    StartDrives(keys);
    test::MakeDirs(C("WORK"));
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"})
      test::WriteFile(C(std::string("WORK/") + name), name);
    std::strcpy(dr_spec, "C:");
    std::strcpy(search_dir, "WORK");
    std::strcpy(searchfile, "*.*");
    fr_drive = 3;
  }
};

TEST_P(RemoveFileTest, RemovesTheListedFiles) {
  const RemoveCase& c = GetParam();
  StartErase(c.keys);
  for (std::size_t i = 0; i < c.listed.size(); i++)
    SetListEntry(static_cast<short>(i), c.listed[i], 1);
  if (c.read_only != nullptr) test::SetAttr(c.read_only, 0x01);

  RemoveFile();

  EXPECT_EQ(test::HostNames(C("WORK")), c.left);
  // Removed entries are blank; those that stayed keep their path.
  for (std::size_t i = 0; i < c.listed.size(); i++) {
    std::string entry(showarr[i]);
    entry.erase(entry.find_last_not_of(' ') + 1);
    std::string name(c.listed[i]);
    bool stays = !name.empty() && test::HostExists(C("WORK/" + name.substr(8)));
    bool gone_before = name.find("GONE") != std::string::npos;
    EXPECT_EQ(entry, stays || gone_before ? name : "") << i;
    // The list box shows what is left of the list.
    if (!name.empty()) {
      EXPECT_EQ(ListBox().find(name) != std::string::npos, stays || gone_before);
    }
  }
  EXPECT_EQ(Row(29), std::string(80, ' '));
  EXPECT_STREQ(done_mes, c.done);
  EXPECT_EQ(dos::kbhit(), 0);
  char current[80];
  EXPECT_STREQ(dos::_getdcwd(3, current, 80), "C:\\WORK");
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveFileTest, ::testing::ValuesIn(kRemoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that stayed is told on row 29 with their count, and a key awaited;
// the work itself is shown there first.
TEST_F(RemoveFileTest, FilesThatStayedAreCounted) {
  StartErase("{DUMP}x");
  KeepDumps();
  SetListEntry(0, "C:\\WORK\\A.TXT", 1);
  SetListEntry(1, "C:\\WORK\\B.TXT", 1);
  SetListEntry(2, "C:\\WORK\\C.TXT", 1);
  test::SetAttr("C:\\WORK\\A.TXT", 0x01);
  test::SetAttr("C:\\WORK\\C.TXT", 0x01);
  RemoveFile();
  EXPECT_EQ(DumpRow(1, 29).substr(3, 45), "Files Not Removed: 2      Press A Key . . . .");
  EXPECT_EQ(test::HostNames(C("WORK")), "A.TXT C.TXT");
}

// A from directory of the whole 50 characters is changed to as it is.
TEST_F(RemoveFileTest, LongFromDirectoryIsNotCut) {
  StartErase(nullptr);
  const char* deep = "DIRNAME1\\DIRNAME2\\DIRNAME3\\DIRNAME4\\DIRNAME5\\ABCDE";
  ASSERT_EQ(std::strlen(deep), 50u);
  test::MakeDirs(C("DIRNAME1/DIRNAME2/DIRNAME3/DIRNAME4/DIRNAME5/ABCDE"));
  test::MakeDirs(C("DIRNAME1/DIRNAME2/DIRNAME3/DIRNAME4/DIRNAME5/ABC"));
  std::strcpy(search_dir, deep);
  SetListEntry(0, "C:\\WORK\\A.TXT", 1);
  RemoveFile();
  char current[80];
  EXPECT_EQ(std::string(dos::_getdcwd(3, current, 80)), std::string("C:\\") + deep);
  EXPECT_EQ(test::HostNames(C("WORK")), "B.TXT C.TXT");
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fileops_machine.h"
#include "func/fileops/fileops.h"
#include "func/state.h"
#include "platform/dos.h"

namespace {

using test::Pattern;
using test::ReadHostFile;

constexpr std::size_t kKB = 1024;

// A copy from C:\WORK to A: as StrExec hands it over: the list holds full
// source paths and their sizes, dir_path the to path.
class CopyMultTargetTest : public test::FileOpsTest {
 protected:
  void StartCopy(const char* keys, const char* to_path, int diskettes = 2) {
    StartDrives(keys, diskettes);
    test::MakeDirs(C("WORK"));
    std::strcpy(dir_path, to_path);
    std::strcpy(to_dr_spec, "A:");
    t_drive = 1;
    fr_drive = 3;
  }
  // Puts C:\WORK\name of `size` pattern bytes into the list.
  void List(short index, const char* name, std::size_t size) {
    test::WriteFile(C(std::string("WORK/") + name), Pattern(size, index + 1));
    SetListEntry(index, (std::string("C:\\WORK\\") + name).c_str(),
                 static_cast<std::uint32_t>(size));
  }
  static bool ListEmpty() {
    for (short i = 0; i <= show_num; i++) {
      if (showarr[i][1] == ':') return false;
    }
    return true;
  }
};

// First fit over 1.44M diskettes: 700 KB and 500 KB on the first, 300 KB on
// the second, one prompt between them and none after the last file.
TEST_F(CopyMultTargetTest, SpreadsFilesOverDiskettesFirstFit) {
  StartCopy("{DUMP}{SWAP A}x", "A:\\");
  KeepDumps();
  List(0, "F700.DAT", 700 * kKB);
  List(1, "F500.DAT", 500 * kKB);
  List(2, "F300.DAT", 300 * kKB);

  CopyMultTarget();

  EXPECT_EQ(test::HostNames(Disk(1, "")), "F500.DAT F700.DAT");
  EXPECT_EQ(test::HostNames(Disk(2, "")), "F300.DAT");
  EXPECT_EQ(ReadHostFile(Disk(1, "F700.DAT")), Pattern(700 * kKB, 1));
  EXPECT_EQ(ReadHostFile(Disk(1, "F500.DAT")), Pattern(500 * kKB, 2));
  EXPECT_EQ(ReadHostFile(Disk(2, "F300.DAT")), Pattern(300 * kKB, 3));
  EXPECT_EQ(DumpRow(1, 29).substr(9, 52), "Mount Formatted Diskette In Drive A: - Press Any Key");
  EXPECT_EQ(dos::kbhit(), 0);
  EXPECT_TRUE(ListEmpty());
  EXPECT_EQ(Row(17), std::string(80, ' '));  // the list box shows the list emptied
  EXPECT_EQ(Row(29), std::string(80, ' '));
  EXPECT_STREQ(file_err, std::string(70, ' ').c_str());
  EXPECT_STREQ(done_mes, "Files Copied: 3");
}

// A smaller file further down fills the room a larger one left.
TEST_F(CopyMultTargetTest, SmallerFileFurtherDownFillsTheFirstDiskette) {
  StartCopy("{SWAP A}x", "A:\\");
  List(0, "F900.DAT", 900 * kKB);
  List(1, "F600.DAT", 600 * kKB);
  List(2, "F100.DAT", 100 * kKB);
  CopyMultTarget();
  EXPECT_EQ(test::HostNames(Disk(1, "")), "F100.DAT F900.DAT");
  EXPECT_EQ(test::HostNames(Disk(2, "")), "F600.DAT");
}

// The plan counts an exact number of clusters one more: two files of 728.5
// KB fill a diskette exactly but are planned one cluster over.
TEST_F(CopyMultTargetTest, PlanCountsExactClustersOneMore) {
  StartCopy("{SWAP A}x", "A:\\");
  const std::size_t half = test::kDisketteClusters / 2 * test::kDisketteCluster;  // 1423 clusters
  List(0, "A.DAT", half);
  List(1, "B.DAT", half + test::kDisketteCluster);  // 1424: 2847 in all, planned 2849
  CopyMultTarget();
  EXPECT_EQ(test::HostNames(Disk(1, "")), "A.DAT");
  EXPECT_EQ(test::HostNames(Disk(2, "")), "B.DAT");
}

TEST_F(CopyMultTargetTest, FileLargerThanADisketteCopiesNothingAndAsksNothing) {
  StartCopy(nullptr, "A:\\");
  List(0, "HUGE.DAT", 1500 * kKB);
  CopyMultTarget();
  EXPECT_EQ(test::HostNames(Disk(1, "")), "");
  EXPECT_STREQ(showarr[0], "C:\\WORK\\HUGE.DAT");  // left in the list
  EXPECT_EQ(Row(17, 4, 16), "C:\\WORK\\HUGE.DAT");
  EXPECT_STREQ(done_mes, "Files Copied: 0");
}

TEST_F(CopyMultTargetTest, ToPathWithADotIsTheTargetFile) {
  StartCopy(nullptr, "A:\\SAVE.OLD");
  List(0, "ONE.TXT", 100);
  List(1, "TWO.TXT", 200);
  CopyMultTarget();
  EXPECT_EQ(test::HostNames(Disk(1, "")), "SAVE.OLD");
  EXPECT_EQ(ReadHostFile(Disk(1, "SAVE.OLD")), Pattern(200, 2));
}

TEST_F(CopyMultTargetTest, ToDirectoryIsMadeAndTheNamesJoined) {
  StartCopy(nullptr, "A:\\SAVE");
  List(0, "ONE.TXT", 100);
  CopyMultTarget();
  EXPECT_EQ(ReadHostFile(Disk(1, "SAVE/ONE.TXT")), Pattern(100, 1));
}

// Each failure is reported with its own message and a key; the copy goes on.
// A target name too long for its field is never cut into another name.
TEST_F(CopyMultTargetTest, FailuresAreReportedOneByOne) {
  StartCopy("a{DUMP}b", "A:\\SAVE");
  KeepDumps();
  SetListEntry(0, "C:\\WORK\\GONE.TXT", 10);  // a long message
  SetListEntry(1, "C:\\WORK\\LONGNAME.TXT", 10);
  test::WriteFile(C("WORK/LONGNAME.TXT"), "x");
  List(2, "OK.TXT", 10);
  // 38 characters: with \LONGNAME.TXT 51, with \OK.TXT 45.
  std::strcpy(dir_path, "A:\\DIRECTRY\\SUBDIR01\\SUBDIR02\\SUBDIR03");
  test::MakeDirs(Disk(1, "DIRECTRY/SUBDIR01/SUBDIR02/SUBDIR03"));

  CopyMultTarget();

  // The second report, as it was shown: only its own message.
  std::string report = DumpRow(1, 13);
  EXPECT_EQ(report.substr(0, 26), "         Couldn't Create: ") << report;
  EXPECT_EQ(report.find("Attributes"), std::string::npos) << report;
  EXPECT_EQ(test::HostNames(Disk(1, "DIRECTRY/SUBDIR01/SUBDIR02")), "SUBDIR03");
  EXPECT_EQ(test::HostNames(Disk(1, "DIRECTRY/SUBDIR01/SUBDIR02/SUBDIR03")), "OK.TXT");
  EXPECT_EQ(dos::kbhit(), 0);
  EXPECT_TRUE(ListEmpty());
  EXPECT_STREQ(done_mes, "Files Copied: 1") << "the failed ones are not counted";
}

// A diskette that fills up during a file: the failure is shown, nothing of
// that file stays, and the next file that fits is still copied.
TEST_F(CopyMultTargetTest, DisketteFullMidFileLeavesNoPartialTarget) {
  StartCopy("{DUMP}x", "A:\\NEW");
  KeepDumps();
  FillDiskette(1, 10);
  List(0, "BIG.DAT", 10 * test::kDisketteCluster);  // room for it until \NEW takes a cluster
  List(1, "SMALL.DAT", 100);
  CopyMultTarget();
  EXPECT_EQ(DumpRow(1, 13).substr(9, 13), "Write Error: ");
  EXPECT_EQ(test::HostNames(Disk(1, "NEW")), "SMALL.DAT");
}

}  // namespace

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fileops_machine.h"
#include "func/fileops/fileops.h"
#include "func/state.h"
#include "platform/dos.h"

namespace {

using test::Attr;
using test::Pattern;
using test::ReadHostFile;

class DupFileTest : public test::FileOpsTest {
 protected:
  // Copies with the fields as CopyMultTarget hands them over.
  short Copy(const char* source, const char* target, short from_drive, short to_drive) {
    std::strcpy(source_, source);
    std::strcpy(target_, target);
    short status = 7;
    DupFile(source_, target_, from_drive, to_drive, &status);
    return status;
  }
  std::string Message() const { return std::string(file_err).substr(0, std::strlen(file_err)); }

  char source_[51];
  char target_[51];
};

struct RoomCase {
  const char* name;
  std::size_t size;
  std::uint32_t free_clusters;
  short status;
};

// 512-byte clusters on the diskette: the room a file needs is its size in
// whole clusters, at least one, and free room equal to that is enough.
const RoomCase kRoomCases[] = {
    {"EmptySourceInOneFreeCluster", 0, 1, 0},
    {"EmptySourceWithNoClusterFree", 0, 0, -1},
    {"ExactClustersInExactlyThatRoom", 1024, 2, 0},
    {"OneByteMoreNeedsAnotherCluster", 1025, 2, -1},
    {"OneByteInOneCluster", 1, 1, 0},
};

class DupFileRoomTest : public DupFileTest, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(DupFileRoomTest, RoomCheck) {
  const RoomCase& c = GetParam();
  StartDrives();
  FillDiskette(1, c.free_clusters);
  test::WriteFile(C("SRC.DAT"), Pattern(c.size));
  EXPECT_EQ(Copy("C:\\SRC.DAT", "A:\\SRC.DAT", 3, 1), c.status);
  if (c.status == 0) {
    EXPECT_EQ(ReadHostFile(Disk(1, "SRC.DAT")), Pattern(c.size));
  } else {
    EXPECT_EQ(Message(), "Not Enough Room On To Drive");
    EXPECT_FALSE(test::HostExists(Disk(1, "SRC.DAT")));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DupFileRoomTest, ::testing::ValuesIn(kRoomCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AttrCase {
  const char* name;
  unsigned source_attr;
  int target_attr;  // -1: no target before the copy
  unsigned target_after;
};

// The source keeps exactly its attribute; a new target is normal; a
// replaced one takes the source's, whatever it had.
const AttrCase kAttrCases[] = {
    {"ReadOnlySourceToNewTarget", 0x01, -1, 0x00},
    {"HiddenSystemArchiveSourceToNewTarget", 0x27, -1, 0x00},
    {"ArchiveSourceToNewTarget", 0x20, -1, 0x00},
    {"ArchiveSourceOverReadOnlyTarget", 0x20, 0x01, 0x20},
    {"ReadOnlySourceOverReadOnlyHiddenTarget", 0x01, 0x03, 0x01},
    {"NormalSourceOverNormalTarget", 0x00, 0x00, 0x00},
    {"ReadOnlyArchiveSourceOverArchiveTarget", 0x21, 0x20, 0x21},
    {"NormalSourceOverSystemTarget", 0x00, 0x04, 0x00},
};

class DupFileAttrTest : public DupFileTest, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(DupFileAttrTest, Attributes) {
  const AttrCase& c = GetParam();
  StartDrives();
  test::MakeDirs(D("OUT"));
  test::WriteFile(C("SRC.TXT"), Pattern(3000));
  test::SetAttr("C:\\SRC.TXT", c.source_attr);
  if (c.target_attr >= 0) {
    test::WriteFile(D("OUT/SRC.TXT"), "the old copy, longer or not");
    test::SetAttr("D:\\OUT\\SRC.TXT", c.target_attr);
  }
  // The first read is the test's own, before the copy: a signal at any
  // moment of the copy must find the source as it was.
  test::WatchReads(C("SRC.TXT"));
  ReadHostFile(C("SRC.TXT"));
  EXPECT_EQ(Copy("C:\\SRC.TXT", "D:\\OUT\\SRC.TXT", 3, 4), 0) << Message();
  const std::vector<std::string> states = test::StatesAtReads();
  ASSERT_GE(states.size(), 2u);
  for (const std::string& state : states) EXPECT_EQ(state, states[0]) << "while the copy read";
  EXPECT_EQ(ReadHostFile(D("OUT/SRC.TXT")), Pattern(3000));
  EXPECT_EQ(Attr("D:\\OUT\\SRC.TXT"), static_cast<int>(c.target_after));
  EXPECT_EQ(Attr("C:\\SRC.TXT"), static_cast<int>(c.source_attr));
}

INSTANTIATE_TEST_SUITE_P(Cases, DupFileAttrTest, ::testing::ValuesIn(kAttrCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DupFileTest, SuccessLeavesFileErrAndTheDirectoriesAsTheyWere) {
  StartDrives();
  test::MakeDirs(C("HOME"));
  test::MakeDirs(D("WORK/LETTERS"));
  test::WriteFile(D("WORK/LETTERS/NOTE.TXT"), Pattern(5000));
  ASSERT_EQ(dos::chdir("C:\\HOME"), 0);
  std::strcpy(file_err, "left by the last report");

  EXPECT_EQ(Copy("D:\\WORK\\LETTERS\\NOTE.TXT", "A:\\NEW\\NOTE.TXT", 4, 1), 0);

  EXPECT_STREQ(file_err, "left by the last report");
  EXPECT_EQ(ReadHostFile(Disk(1, "NEW/NOTE.TXT")), Pattern(5000));
  char dir[80];
  EXPECT_EQ(dos::_getdrive(), 3);
  EXPECT_STREQ(dos::_getdcwd(3, dir, 80), "C:\\HOME");
  EXPECT_STREQ(dos::_getdcwd(4, dir, 80), "D:\\WORK\\LETTERS");
  EXPECT_STREQ(dos::_getdcwd(1, dir, 80), "A:\\NEW");
  // The target's directory is the last one shown.
  EXPECT_EQ(Row(15, 22, 10), "A:\\NEW    ");
}

TEST_F(DupFileTest, TargetDirectoryIsMadeOneLevelDeepOnly) {
  StartDrives();
  test::WriteFile(C("A.TXT"), "abc");
  EXPECT_EQ(Copy("C:\\A.TXT", "A:\\NEW\\SUB\\A.TXT", 3, 1), -1);
  EXPECT_EQ(Message(), "Couldn't Change To To Directory");
  EXPECT_EQ(test::HostNames(Disk(1, "")), "");
}

TEST_F(DupFileTest, MissingSourceFailsWithNothingMade) {
  StartDrives();
  EXPECT_EQ(Copy("C:\\GONE.TXT", "A:\\GONE.TXT", 3, 1), -1);
  EXPECT_EQ(Message(), "Couldn't Get From File Attributes");
  EXPECT_EQ(test::HostNames(Disk(1, "")), "");
}

TEST_F(DupFileTest, SourceInTheRootOfItsDrive) {
  StartDrives();
  test::WriteFile(D("ROOT.TXT"), "in the root");
  EXPECT_EQ(Copy("D:\\ROOT.TXT", "A:\\ROOT.TXT", 4, 1), 0) << Message();
  EXPECT_EQ(ReadHostFile(Disk(1, "ROOT.TXT")), "in the root");
  char dir[80];
  EXPECT_STREQ(dos::_getdcwd(4, dir, 80), "D:\\");
}

// A source directory longer than 30 characters is changed to whole; cut to
// 30 it names another directory here.
TEST_F(DupFileTest, LongSourceDirectoryIsNotCut) {
  StartDrives();
  const char* dir = "D:\\DIRECTRY\\SECOND\\THIRDDIR\\FOURTH";  // 34 characters
  test::MakeDirs(D("DIRECTRY/SECOND/THIRDDIR/FOURTH"));
  test::MakeDirs(D("DIRECTRY/SECOND/THIRDDIR/FOUR"));
  test::WriteFile(D("DIRECTRY/SECOND/THIRDDIR/FOURTH/F.TXT"), "deep");
  EXPECT_EQ(Copy((std::string(dir) + "\\F.TXT").c_str(), "A:\\F.TXT", 4, 1), 0) << Message();
  char current[80];
  EXPECT_STREQ(dos::_getdcwd(4, current, 80), dir);
  EXPECT_EQ(ReadHostFile(Disk(1, "F.TXT")), "deep");
}

// A read that fails part way is a failed copy, and the part written is gone.
TEST_F(DupFileTest, ReadErrorFailsAndLeavesNoTarget) {
  StartDrives();
  test::WriteFile(C("BAD.DAT"), Pattern(10000));
  test::SetAttr("C:\\BAD.DAT", 0x01);
  test::InjectReadFault(C("BAD.DAT"), 5000);
  EXPECT_EQ(Copy("C:\\BAD.DAT", "D:\\BAD.DAT", 3, 4), -1);
  test::ClearReadFault();
  EXPECT_EQ(Message(), "Read Error");
  EXPECT_FALSE(test::HostExists(D("BAD.DAT")));
  EXPECT_EQ(Attr("C:\\BAD.DAT"), 0x01);
}

// The room is checked before the target directory is made; making it takes
// the last free cluster, so the diskette fills up during the copy.
TEST_F(DupFileTest, DisketteFilledDuringTheCopyLeavesNoPartialTarget) {
  StartDrives();
  FillDiskette(1, 8);
  test::WriteFile(C("BIG.DAT"), Pattern(8 * 512));
  test::SetAttr("C:\\BIG.DAT", 0x21);
  EXPECT_EQ(Copy("C:\\BIG.DAT", "A:\\NEW\\BIG.DAT", 3, 1), -1);
  EXPECT_EQ(Message(), "Write Error");
  EXPECT_EQ(test::HostNames(Disk(1, "NEW")), "");
  EXPECT_EQ(Attr("C:\\BIG.DAT"), 0x21);
  // What the partial target took is free again.
  dos::diskfree_t figures{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &figures), 0u);
  EXPECT_EQ(figures.avail_clusters, 7);
}

// A hard disk whose host refuses the bytes only as the target is closed.
TEST_F(DupFileTest, BytesRefusedAtTheCloseFailTheCopy) {
  StartDrives();
  test::WriteFile(C("SRC.DAT"), Pattern(10000));
  struct rlimit kept {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
  struct rlimit limited = kept;
  limited.rlim_cur = 4096;
  auto signal_kept = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  short status = Copy("C:\\SRC.DAT", "D:\\SRC.DAT", 3, 4);
  setrlimit(RLIMIT_FSIZE, &kept);
  signal(SIGXFSZ, signal_kept);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(Message(), "Write Error");
  EXPECT_FALSE(test::HostExists(D("SRC.DAT")));
}

TEST_F(DupFileTest, TargetThatCannotBeReplacedStaysWhole) {
  StartDrives();
  test::MakeDirs(D("SRC.TXT"));  // a directory where the target would go
  test::WriteFile(C("SRC.TXT"), "new");
  EXPECT_EQ(Copy("C:\\SRC.TXT", "D:\\SRC.TXT", 3, 4), -1);
  EXPECT_EQ(Message(), "Couldn't Create");
  EXPECT_TRUE(std::filesystem::is_directory(D("SRC.TXT")));
}

struct ErrorTextCase {
  const char* name;
  const char* before;
  const char* message;
  const char* after;
};

// The message goes to the front; what stood behind it stays, which is why
// the caller blanks file_err after each report.
const ErrorTextCase kErrorTextCases[] = {
    {"IntoBlanks", "", "Write Error", "Write Error"},
    {"OverALongerMessage", "Couldn't Set From File To Archive", "Write Error",
     "Write Error  From File To Archive"},
    {"CutAtSeventy", "",
     "0123456789012345678901234567890123456789012345678901234567890123456789XYZ",
     "0123456789012345678901234567890123456789012345678901234567890123456789"},
};

class DupFileErrorTest : public test::FileOpsTest,
                         public ::testing::WithParamInterface<ErrorTextCase> {};

TEST_P(DupFileErrorTest, StoresTheMessage) {
  const ErrorTextCase& c = GetParam();
  std::memset(file_err, 0, sizeof file_err);
  std::strcpy(file_err, c.before);
  DupFileError(c.message);
  EXPECT_STREQ(file_err, c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, DupFileErrorTest, ::testing::ValuesIn(kErrorTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

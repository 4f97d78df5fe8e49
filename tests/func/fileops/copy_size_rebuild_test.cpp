#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fileops_machine.h"
#include "func/fileops/fileops.h"
#include "func/state.h"
#include "platform/dos.h"

namespace {

struct TotalCase {
  const char* name;
  std::vector<std::uint64_t> sizes;  // listed from index 0
  std::uint32_t total;               // on A:, 512-byte clusters
  const char* shown;                 // row 29, columns 66 to 74
};

// Each size is rounded up to whole clusters; an empty file adds nothing.
const TotalCase kTotalCases[] = {
    {"EmptyList", {}, 0, "         "},
    {"EmptyFileCountsNothing", {0}, 0, "         "},
    {"ExactClustersCountThemselves", {1024}, 1024, "     1024"},
    {"OneByteOverTakesAnotherCluster", {1025}, 1536, "     1536"},
    {"SumOfRoundedSizes", {1, 512, 0, 513, 700000}, 512 + 512 + 1024 + 700416, "   702464"},
    // Shown as 146485K, read back as that many KB.
    {"LargeSizeReadFromItsKText", {150000000}, 146485 * 1024, "150000640"},
};

class CopySizeRebuildTest : public test::FileOpsTest,
                            public ::testing::WithParamInterface<TotalCase> {};

TEST_P(CopySizeRebuildTest, TotalsOnTheDrive) {
  const TotalCase& c = GetParam();
  StartDrives();
  for (std::size_t i = 0; i < c.sizes.size(); i++) {
    SetListEntry(static_cast<short>(i), "C:\\F.TXT", c.sizes[i]);
  }
  Paint(29, 66, "#########");
  std::uint32_t total = 99;
  CopySizeRebuild(1, &total);
  EXPECT_EQ(total, c.total);
  EXPECT_EQ(Row(29, 66, 9), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopySizeRebuildTest, ::testing::ValuesIn(kTotalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopySizeRebuildTest, EveryEntryCountsWhateverShowNumSays) {
  StartDrives();
  SetListEntry(0, "C:\\A.TXT", 100);
  SetListEntry(299, "C:\\B.TXT", 100);
  show_num = 0;
  std::uint32_t total = 0;
  CopySizeRebuild(1, &total);
  EXPECT_EQ(total, 1024u);
}

struct NoInfoCase {
  const char* name;
  short drive;
  std::uint32_t total;  // of one 100-byte file
  const char* message;
};

// A drive that cannot report: the message with what failed, a key, and an
// assumed cluster.
const NoInfoCase kNoInfoCases[] = {
    {"EmptyDisketteDriveIsNotReady", 1, 1024, "can't get drive info: Drive not ready"},
    {"DisketteDriveAssumes1024", 2, 1024, "can't get drive info: Invalid argument"},
    {"OtherDriveAssumes2048", 26, 2048, "can't get drive info: Invalid argument"},
};

class CopySizeRebuildNoInfoTest : public test::FileOpsTest,
                                  public ::testing::WithParamInterface<NoInfoCase> {};

TEST_P(CopySizeRebuildNoInfoTest, AssumesAClusterSize) {
  const NoInfoCase& c = GetParam();
  StartDrives("x", 0);
  SetListEntry(0, "C:\\A.TXT", 100);
  std::uint32_t total = 0;
  errno = EAGAIN;  // left over from elsewhere
  CopySizeRebuild(c.drive, &total);
  EXPECT_EQ(total, c.total);
  std::string shown = Row(13, 10, 71);
  EXPECT_EQ(shown.erase(shown.find_last_not_of(' ') + 1), c.message) << ScreenText();
  EXPECT_EQ(dos::kbhit(), 0);  // the key was read
}

INSTANTIATE_TEST_SUITE_P(Cases, CopySizeRebuildNoInfoTest, ::testing::ValuesIn(kNoInfoCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

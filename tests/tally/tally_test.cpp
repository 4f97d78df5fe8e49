// KVTALLY as KVMENU starts it: four arguments, figures in the lower box, an
// exit code that says whether to go on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_tally.h"

namespace tallytest {
namespace {

// By position: 1-2 bclr 00, 3-4 htclr 15, 5 page 0, 6 and 8 the mouse's Y, 7 the no-boot flag 0,
// 9-10 tclr 14, 11-12 hwin 11.
constexpr const char* kStartUp = "00150Y0Y1411";  // KVMENU's start-up colours, a mouse
// The bytes on an empty 1.44M diskette: 1457664, the capacity the first test expects for A:.
constexpr unsigned kCapacity144 = 2847 * 512;

// Gives each test its own set of drives in a fresh scratch directory. Runs within one test share
// that directory, and so the dump directory too, unless the test passes another.
class TallyTest : public testing::Test {
 protected:
  void SetUp() override {
    scratch_.dir("c");
    // A DISK01 directory is a diskette in the drive; f has none, which makes F: an empty drive.
    for (const char* box : {"a/DISK01", "b/DISK01", "d/DISK01", "e/DISK01", "f"}) scratch_.dir(box);
  }

  std::string Drives() const {
    const std::string& p = scratch_.path();
    return "C=" + p + "/c;A=floppy:1.44M:" + p + "/a;B=floppy:1.2M:" + p + "/b;D=floppy:720K:" + p +
           "/d;E=floppy:360K:" + p + "/e;F=floppy:1.44M:" + p + "/f";
  }

  // The default script dumps the screen while the program waits, then presses x to let it end.
  TallyRun Run(const std::vector<std::string>& args, const std::string& keys = "{DUMP}x") {
    return RunTally(args, Drives(), keys, scratch_);
  }

  static std::string Trimmed(const session::Screen& screen, int row, int col, int count) {
    std::string text = screen.Text(row, col, count);
    // For a text of blanks find_last_not_of gives npos, and npos + 1 is 0, so the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  session::TempTree scratch_;
};

// Total and available bytes are equal because the diskettes hold nothing, and 2048 bytes fit on
// one of any kind. Exit status 1 means go on.
TEST_F(TallyTest, EachDisketteKindIsNamedWithItsFigures) {
  struct Case {
    const char* drive;
    const char* kind;
    const char* capacity;
  } const cases[] = {
      {"A:", "1.44MB 3 1/2 Diskette", "1457664"},
      {"B:", "1.2MB 5 1/4 Diskette", "1213952"},
      {"D:", "720KB 3 1/2 Diskette", "730112"},
      {"E:", "360KB 5 1/4 Diskette", "362496"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    const TallyRun run = Run({c.drive, "1000", "2048", kStartUp});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Trimmed(run.screen, 18, 26, 40), c.kind);
    EXPECT_EQ(Trimmed(run.screen, 20, 48, 12), "1000");
    EXPECT_EQ(Trimmed(run.screen, 23, 48, 12), c.capacity);
    EXPECT_EQ(Trimmed(run.screen, 24, 48, 12), c.capacity);  // blank diskettes
    EXPECT_EQ(Trimmed(run.screen, 25, 48, 12), "2048");
    EXPECT_EQ(Trimmed(run.screen, 26, 51, 5), "1");
  }
}

TEST_F(TallyTest, FiguresStandWhereAndInTheColoursTheSettingsSay) {
  // bclr 1, htclr 14, page 0, tclr 12, hwin 13.
  const TallyRun run = Run({"A:", "512", "700", "01140Y0Y1213"});
  ASSERT_EQ(run.status, 1);
  const session::Screen& s = run.screen;
  EXPECT_EQ(Trimmed(s, 20, 26, 22), "From Drive Bytes:");
  EXPECT_EQ(Trimmed(s, 23, 26, 22), "Total Bytes On Disk :");
  EXPECT_EQ(Trimmed(s, 24, 26, 22), "Available Bytes :");
  EXPECT_EQ(Trimmed(s, 25, 26, 22), "To Drive Bytes:");
  EXPECT_EQ(Trimmed(s, 26, 26, 25), "Diskettes Required Is :");
  EXPECT_EQ(Trimmed(s, 27, 26, 30), "Any Key To Continue . . .");
  // A colour dump holds one hexadecimal digit per cell: E is 14 (htclr), C is 12 (tclr) and D is
  // 13 (hwin).
  EXPECT_EQ(s.Colours(18, 26, 4), "EEEE");
  EXPECT_EQ(s.Colours(20, 26, 4), "EEEE");
  EXPECT_EQ(s.Colours(20, 48, 3), "CCC");
  EXPECT_EQ(s.Colours(25, 48, 3), "CCC");
  EXPECT_EQ(s.Colours(26, 26, 4), "DDDD");
  EXPECT_EQ(s.Colours(26, 51, 1), "E");
  EXPECT_EQ(s.Colours(27, 26, 3), "EEE");
  // Nothing else in the lower box.
  for (int row : {17, 19, 21, 22}) EXPECT_EQ(Trimmed(s, row, 2, 78), "") << row;
}

// Covers both sides of a full diskette: exactly two capacities need 2, one byte more needs 3. The
// largest 32-bit amount fills 2946 diskettes and leaves 689151 bytes, hence 2947.
TEST_F(TallyTest, DiskettesRequiredRoundUp) {
  struct Case {
    unsigned long to_bytes;
    const char* diskettes;
  } const cases[] = {
      {0, "0"},
      {1, "1"},
      {kCapacity144, "1"},
      {2ul * kCapacity144, "2"},
      {2ul * kCapacity144 + 1, "3"},
      {4294967295ul, "2947"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to_bytes);
    const TallyRun run = Run({"A:", "0", std::to_string(c.to_bytes), kStartUp});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Trimmed(run.screen, 25, 48, 12), std::to_string(c.to_bytes));
    EXPECT_EQ(Trimmed(run.screen, 26, 51, 6), c.diskettes);
  }
}

// Any capacity above the top limit counts as the first kind, so a hard disk is labelled like a
// 1.44M diskette.
TEST_F(TallyTest, AHardDiskCountsAsTheLargestKind) {
  const TallyRun run = Run({"C:", "10", "10", kStartUp});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Trimmed(run.screen, 18, 26, 40), "1.44MB 3 1/2 Diskette");
}

TEST_F(TallyTest, NoDriveOrNoDisketteEndsWithZeroAndShowsNothing) {
  // a: is no capital; F: is an empty drive; G: is no drive at all.
  for (const char* drive : {"a:", "1:", "", "F:", "G:"}) {
    SCOPED_TRACE(drive);
    // A new directory for each drive, so the check for 01.txt cannot find a dump from an earlier
    // pass. The drives themselves still come from scratch_.
    session::TempTree scratch;
    const TallyRun run = RunTally({drive, "1000", "1000", kStartUp}, Drives(), "{DUMP}x", scratch);
    EXPECT_EQ(run.status, 0);
    // The script's {DUMP} is carried out when the program waits for a key, so a missing file shows
    // that it ended without asking.
    EXPECT_FALSE(std::filesystem::exists(run.dump_dir + "/01.txt")) << "it waited";
    const session::Screen final_screen = session::ReadScreen(run.dump_dir, "final");
    for (int row = 16; row <= 29; row++) EXPECT_EQ(Trimmed(final_screen, row, 2, 78), "") << row;
  }
}

TEST_F(TallyTest, NoBootShowsTypeUnknownWithoutLookingAtTheDrive) {
  // F: holds no diskette; with position 7 at 1 it is not examined.
  const TallyRun run = Run({"F:", "1000", "5000", "00150Y1Y1411"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Trimmed(run.screen, 18, 26, 40), "Type Unknown");
  // The byte counts passed in, 1000 and 5000, are not shown either; yet one diskette is reported
  // as required.
  for (int row : {20, 23, 24, 25}) EXPECT_EQ(Trimmed(run.screen, row, 48, 12), "0") << row;
  EXPECT_EQ(Trimmed(run.screen, 26, 51, 5), "1");
}

// The script holds a click and no key, so the click is the one thing that can end the wait. A
// blank in position 8 or an N in position 6 leaves it unread, and the run ends with 3 when the
// script is used up.
TEST_F(TallyTest, TheMouseAnswersOnlyWhenPositionsSixAndEightAllowIt) {
  struct Case {
    const char* settings;
    int status;  // 3: the click went unread and the script ran out
  } const cases[] = {
      {"00150Y0Y1411", 1},
      {"00150Y0 1411", 3},
      {"00150N0Y1411", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    session::TempTree scratch;
    const TallyRun run = RunTally({"A:", "1", "1", c.settings}, Drives(), "{CLICK 20 20}", scratch);
    EXPECT_EQ(run.status, c.status);
  }
}

// Letters in the number fields read as 0, as in StrInt's "YN" case. The G in position 7 is not a
// 1, so the drive is still examined and named.
TEST_F(TallyTest, NonNumericSettingsReadAsZero) {
  const TallyRun run = Run({"A:", "12", "34", "ABCDEFGHIJKL"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Trimmed(run.screen, 18, 26, 40), "1.44MB 3 1/2 Diskette");
  EXPECT_EQ(run.screen.Colours(18, 26, 4), "0000");  // htclr 0
  EXPECT_EQ(run.screen.Colours(20, 48, 2), "00");    // tclr 0
}

// Both byte counts read as 0, so no diskettes are required, but the drive is still valid and the
// status stays 1.
TEST_F(TallyTest, MissingArgumentsReadAsEmpty) {
  const TallyRun run = Run({"A:"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Trimmed(run.screen, 20, 48, 12), "0");
  EXPECT_EQ(Trimmed(run.screen, 26, 51, 5), "0");
}

// The "final" dump shows the screen after the key was answered. Rows 17 to 27 held the figures
// during the wait and must be empty again, while the path in row 15 is the root of C: even though
// C: has a WORK directory.
TEST_F(TallyTest, TheEndShowsTheHomeDirectoryAndClearsTheBox) {
  scratch_.dir("c/WORK");
  const TallyRun run = Run({"A:", "1", "1", kStartUp});
  ASSERT_EQ(run.status, 1);
  const session::Screen final_screen = session::ReadScreen(run.dump_dir, "final");
  EXPECT_EQ(Trimmed(final_screen, 15, 22, 40), "C:\\");
  for (int row = 17; row <= 27; row++) EXPECT_EQ(Trimmed(final_screen, row, 2, 78), "") << row;
}

}  // namespace
}  // namespace tallytest

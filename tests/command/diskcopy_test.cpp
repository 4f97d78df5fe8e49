/*
 * Runs DISKCOPY between diskettes and compares the host trees of source and target, so names,
 * contents, file times and attributes must all agree. A diskette is a directory such as DISK1 in a
 * drive's box, and the key script both answers the prompts and changes diskettes with {SWAP}. Each
 * case lays out its files before Start or Run, and a refused command must leave the box of B: as
 * it was.
 */
#include "command_test_support.h"

namespace {

using commandtest::CommandTest;
namespace fs = std::filesystem;

class Diskcopy : public CommandTest {
 protected:
  // A source diskette with what a diskette holds: files in the root and in
  // directories, an empty file, hidden, system and read-only ones.
  void MakeSource(const std::string& box) {
    File(box + "/DISK1/README.TXT", "read me");
    File(box + "/DISK1/EMPTY.DAT", "");
    File(box + "/DISK1/IO.SYS", std::string(5000, 's'));
    File(box + "/DISK1/DOCS/LETTER.TXT", std::string(70000, 'l'));
    File(box + "/DISK1/DOCS/OLD/NOTE.TXT", "note");
    Dir(box + "/DISK1/DOCS/NONE");
    // 0x07 is read-only, hidden and system; 0x21 is read-only and archive.
    Attributes(box + "/DISK1/IO.SYS", 0x07);
    Attributes(box + "/DISK1/DOCS/LETTER.TXT", 0x21);
    // DOS keeps file times in steps of two seconds, so the even seconds used here can come through
    // a copy unchanged.
    Stamp(box + "/DISK1/README.TXT", "1989-06-01 12:00:00");
    Stamp(box + "/DISK1/IO.SYS", "1987-08-14 00:00:00");
    Stamp(box + "/DISK1/EMPTY.DAT", "1995-02-03 04:05:06");
    Stamp(box + "/DISK1/DOCS/LETTER.TXT", "1992-11-30 17:45:10");
    Stamp(box + "/DISK1/DOCS/OLD/NOTE.TXT", "1990-01-01 00:00:02");
  }
  // What a target held before: all of it must go.
  void MakeOldTarget(const std::string& diskette) {
    // DOCS is in the source too, so GONE.TXT shows whether an old directory of the same name is
    // cleared, and LOCKED.TXT whether a read-only file goes as well.
    File(diskette + "/OLD.TXT", "old");
    File(diskette + "/DOCS/GONE.TXT", "gone");
    File(diskette + "/LOCKED.TXT", "locked");
    Attributes(diskette + "/LOCKED.TXT", 0x01);
  }
};

TEST_F(Diskcopy, OneDriveBySwappingTheDiskettes) {
  MakeSource("a");
  MakeOldTarget("a/DISK2");
  // x answers the SOURCE prompt, the swap puts DISK2 into A:, x answers the TARGET prompt and N
  // declines another copy.
  Start("x{SWAP A}xN");
  ASSERT_EQ(Run("DISKCOPY A: A:"), 0);
  EXPECT_EQ(Tree("a/DISK2"), Tree("a/DISK1"));
  EXPECT_EQ(Row(1), "Insert SOURCE diskette in drive A:");
  EXPECT_EQ(Row(3), "Press any key to continue . . .");
  // 40 tracks of 2 sides with 9 sectors of 512 bytes make 368,640 bytes, which is 360K.
  EXPECT_EQ(Row(5), "Copying 40 tracks");
  EXPECT_EQ(Row(6), "9 Sectors/Track, 2 Side(s)");
  EXPECT_EQ(Row(8), "Insert TARGET diskette in drive A:");
  EXPECT_EQ(Row(10), "Press any key to continue . . .");
  EXPECT_EQ(Row(12), "Copy another diskette (Y/N)? N");
}

TEST_F(Diskcopy, TwoDrivesAndAnotherCopy) {
  MakeSource("a");
  MakeOldTarget("b/DISK1");
  Dir("b/DISK2");
  // The second copy goes onto the next diskette put into B:.
  Start("xY{SWAP B}xn");
  ASSERT_EQ(Run("DISKCOPY A: B:"), 0);
  EXPECT_EQ(Tree("b/DISK1"), Tree("a/DISK1"));
  EXPECT_EQ(Tree("b/DISK2"), Tree("a/DISK1"));
  EXPECT_EQ(Row(1), "Insert SOURCE diskette in drive A:");
  EXPECT_EQ(Row(3), "Insert TARGET diskette in drive B:");
  EXPECT_EQ(Row(5), "Press any key to continue . . .");
  EXPECT_NE(Screen().find("Copy another diskette (Y/N)? Y"), std::string::npos);
}

TEST_F(Diskcopy, RefusesWhatIsNoPairOfLikeDiskettes) {
  struct Case {
    const char* line;
    const char* drives;  // B:'s kind
    const char* keys;
    const char* message;
  };
  // Only the unlike pair is given keys, for the diskette prompt and the closing question; the
  // other lines are to be refused without a key.
  const Case cases[] = {
      {"DISKCOPY A: B:", "1.2M", "xN", "Drive types or diskette types\nnot compatible\n"},
      {"DISKCOPY C: A:", "360K", "", "Invalid drive specification\nSpecified drive does not exist"},
      {"DISKCOPY A: Q:", "360K", "", "Invalid drive specification\n"},
      {"DISKCOPY A:\\DOCS B:", "360K", "", "Invalid drive specification\n"},
      {"DISKCOPY A: B: C:", "360K", "", "Too many parameters"},
      {"DISKCOPY A: B: /Z", "360K", "", "Invalid switch - /Z"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    TearDown();
    SetUp();
    MakeSource("a");
    MakeOldTarget("b/DISK1");
    // SetUp has just put the usual map back, so the case's own is set after it and before Start,
    // which passes it on.
    drives_ = "C=" + Host("c").string() + ";A=floppy:360K:" + Host("a").string() +
              ";B=floppy:" + test.drives + ":" + Host("b").string();
    commandtest::HostTree before = Tree("b");
    Start(test.keys);
    EXPECT_EQ(Run(test.line), 4);
    EXPECT_NE(Screen().find(test.message), std::string::npos) << Screen();
    EXPECT_EQ(Tree("b"), before);
  }
}

TEST_F(Diskcopy, AnEmptyTargetDriveEndsTheCopyUntouched) {
  MakeSource("a");
  // DISK1 is the only diskette in this box, so B: is left empty.
  fs::remove_all(Host("b/DISK1"));
  // After x at the prompt, a chooses Abort, echoed as A, and N declines another copy.
  Start("xaN");
  EXPECT_EQ(Run("DISKCOPY A: B:"), 3);
  EXPECT_NE(
      Screen().find("Not ready error writing drive B\nAbort, Retry, Fail?A\n\nCopy process ended"),
      std::string::npos)
      << Screen();
}

}  // namespace

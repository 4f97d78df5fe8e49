/*
 * Runs BACKUP and RESTORE as command lines with scripted keys, then checks the host directories
 * behind the drives, where a holds the box of diskettes for A:. Many tests go full circle: put
 * files on C:, back them up, remove them, restore them and compare. Others write the control files
 * by hand or check them byte by byte, so that the format is held to its layout and not just to
 * what the two programs agree on. A key script must match the prompts in number and order, with
 * one kNextDiskette for each change of diskette.
 */
#include <gmock/gmock.h>

#include "backup_test_support.h"

namespace backuptest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// DOS packs the seconds of a time in steps of two; these stamps have even seconds (54, 2, 58) and
// so can come back exactly.
constexpr Stamp kMarch91 = {1991, 3, 14, 9, 26, 54};
// The time 17:05:02 is also the edge the date and time switches are tried against below.
constexpr Stamp kJune93 = {1993, 6, 1, 17, 5, 2};
constexpr Stamp kJan95 = {1995, 1, 31, 23, 59, 58};

// The answer to a prompt for another diskette: the box of A: moves on, then a key is struck. A set
// of three diskettes thus takes "x" and two of these.
const std::string kNextDiskette = "{SWAP A}x";

// A source file as it was before the backup: PutTree writes it to C:, and ExpectRestored holds the
// restored file against it.
struct Original {
  std::string path;  // below C:
  std::string bytes;
  Stamp stamp;
  unsigned attributes;
};

// A tree that takes three 360K diskettes (354 clusters of 1K each): BIG.DAT
// goes on from the first to the second, MID.BIN from the second to the third.
std::vector<Original> ThreeDisketteTree() {
  // The order is the one BACKUP takes, a directory's own files before its subdirectories. The data
  // comes to 755,030 bytes, and two diskettes hold at most 2 * 354 * 1024 = 724,992, so a third is
  // needed.
  return {
      {"WORK/A.TXT", "first letter\r\n", kMarch91, kReadOnly | kArchive},
      {"WORK/BIG.DAT", Pattern(450000, 1), kJune93, kArchive},
      {"WORK/PRIVATE.TXT", "not for everyone", kJan95, kHidden},
      {"WORK/SUB/EMPTY.TXT", "", kJune93, kArchive | kSystem},
      {"WORK/SUB/MID.BIN", Pattern(300000, 2), kJan95, kArchive},
      {"WORK/SUB/DEEP/Z.TXT", Pattern(5000, 3), kMarch91, 0},
  };
}

class BackupRestore : public BackupTest {
 protected:
  // Also used to write the same files again between rounds, as a backup clears their archive bits.
  void PutTree(const std::vector<Original>& files) {
    for (const Original& file : files) {
      Put("c/" + file.path, file.bytes, file.stamp, file.attributes);
    }
  }

  // Leaves the set in a/DISK01 to a/DISK03 and the sources still on C:. A failed ASSERT ends this
  // helper only; the calling test goes on after it.
  void BackUpThreeDiskettes() {
    PutTree(ThreeDisketteTree());
    // The line as KVMENU composes it, the DOS directory in front.
    Outcome backup =
        Command("C:\\DOS\\BACKUP C:\\WORK\\*.* A: /S", "x" + kNextDiskette + kNextDiskette);
    ASSERT_EQ(backup.status, 0) << backup.screen;
    ASSERT_THAT(backup.screen, HasSubstr("Diskette Number: 03"));
  }

  // Looks below C: only. A missing file ends the check at once, while a difference in one property
  // still lets the others be reported.
  void ExpectRestored(const std::vector<Original>& files) {
    for (const Original& file : files) {
      std::string path = "c/" + file.path;
      ASSERT_TRUE(Exists(path)) << path;
      EXPECT_EQ(Read(path).size(), file.bytes.size()) << path;
      // Compared inside EXPECT_TRUE so that a mismatch does not print up to 450,000 bytes; the
      // size check before it tells a short file from an altered one.
      EXPECT_TRUE(Read(path) == file.bytes) << path;
      EXPECT_EQ(Modified(path), LocalSeconds(file.stamp)) << path;
      EXPECT_EQ(Attributes(path), file.attributes) << path;
    }
  }
};

// Follows one set all the way: the files on each diskette, the marks in the control files, the
// source attributes, and then the restored tree.
TEST_F(BackupRestore, RoundTripAcrossThreeDiskettesBringsEveryFileBack) {
  BackUpThreeDiskettes();
  for (const char* diskette : {"DISK01", "DISK02", "DISK03"}) {
    auto files = Contents(std::string("a/") + diskette);
    EXPECT_EQ(files.size(), 2u) << diskette;  // CONTROL.nnn and BACKUP.nnn
  }
  // Each entry is the path, the number of the part and the flags byte. Flags 3 mean the file ends
  // on this diskette, 2 that it goes on on the next, so BIG.DAT is "1 2" here and "2 3" on the
  // second diskette.
  EXPECT_THAT(ControlEntries(Read("a/DISK01/CONTROL.001")),
              ElementsAre("WORK\\A.TXT 1 3", "WORK\\BIG.DAT 1 2"));
  // EMPTY.TXT has an entry although it adds no data; without one the restore could not bring it
  // back.
  EXPECT_THAT(ControlEntries(Read("a/DISK02/CONTROL.002")),
              ElementsAre("WORK\\BIG.DAT 2 3", "WORK\\PRIVATE.TXT 1 3", "WORK\\SUB\\EMPTY.TXT 1 3",
                          "WORK\\SUB\\MID.BIN 1 2"));
  EXPECT_THAT(ControlEntries(Read("a/DISK03/CONTROL.003")),
              ElementsAre("WORK\\SUB\\MID.BIN 2 3", "WORK\\SUB\\DEEP\\Z.TXT 1 3"));
  // Only the last diskette says it is the last.
  EXPECT_EQ(Read("a/DISK01/CONTROL.001")[0x8A], '\0');
  // 0x8A is offset 138, the last byte of the 139-byte header.
  EXPECT_EQ(Read("a/DISK02/CONTROL.002")[0x8A], '\0');
  EXPECT_EQ(Read("a/DISK03/CONTROL.003")[0x8A], '\xFF');
  // What was backed up lost its archive bit, nothing else.
  EXPECT_EQ(Attributes("c/WORK/A.TXT"), kReadOnly);
  EXPECT_EQ(Attributes("c/WORK/SUB/EMPTY.TXT"), kSystem);
  EXPECT_EQ(Attributes("c/WORK/PRIVATE.TXT"), kHidden);

  // A.TXT kept its read-only attribute through the backup, so write permission is put back before
  // the tree is removed. With the tree gone, whatever is found later can only have come from the
  // diskettes.
  fs::permissions(Host("c/WORK/A.TXT"), fs::perms::owner_write, fs::perm_options::add);
  fs::remove_all(Host("c/WORK"));
  Outcome restore = Command("RESTORE A: C:\\WORK\\*.* /S", "x" + kNextDiskette + kNextDiskette);
  ASSERT_EQ(restore.status, 0) << restore.screen;
  EXPECT_THAT(restore.screen,
              HasSubstr("Diskette: 03\n\\WORK\\SUB\\MID.BIN\n\\WORK\\SUB\\DEEP\\Z.TXT"));
  // Size, bytes, time stamp and attributes as they were when backed up.
  ExpectRestored(ThreeDisketteTree());
}

// The host's disk fills while BACKUP.001 is written: the diskette ends where
// the write came short, the file cut there goes on on the next one, and the
// set restores whole.
TEST_F(BackupRestore, AWriteTheHostCutsShortEndsTheDisketteThere) {
  // Three files of 3000 bytes put the file boundaries in BACKUP.001 at 3000, 6000 and 9000; the
  // two limits below are chosen against these.
  const std::vector<Original> files = {
      {"T/A.TXT", Pattern(3000, 1), kMarch91, kArchive},
      {"T/B.TXT", Pattern(3000, 2), kJune93, kArchive},
      {"T/C.TXT", Pattern(3000, 3), kJan95, kArchive},
      {"T/D.TXT", Pattern(100, 4), kMarch91, kArchive},
  };
  // fills_at is the size at which writes to BACKUP.001 come short; first and second are the
  // entries expected on the two diskettes.
  struct Case {
    std::size_t fills_at;
    std::vector<std::string> first, second;
  };
  // At 7000 there is room for 7000 - 6000 = 1000 bytes of C.TXT, so it is split into parts 1 and
  // 2. At 6000 the limit falls right at the end of B.TXT: no byte of C.TXT fits, so it must start
  // whole on the second diskette and leave no empty part on the first.
  const Case cases[] = {
      {7000, {"T\\A.TXT 1 3", "T\\B.TXT 1 3", "T\\C.TXT 1 2"}, {"T\\C.TXT 2 3", "T\\D.TXT 1 3"}},
      {6000, {"T\\A.TXT 1 3", "T\\B.TXT 1 3"}, {"T\\C.TXT 1 3", "T\\D.TXT 1 3"}},
  };
  // getenv gives null when the variable is not set, which std::string must not be built from; the
  // test for it is in the list below. Options already set are kept and the new one is appended.
  const char* asan = std::getenv("ASAN_OPTIONS");
  for (const Case& c : cases) {
    // Each case starts with an empty first diskette and with the archive bits set again, as the
    // round before cleared them.
    fs::remove_all(Host("a"));
    fs::create_directories(Host("a/DISK01"));
    PutTree(files);
    extra_env_ = {
        {"LD_PRELOAD", KV_HOST_FULL},
        {"HOST_FULL_FILE", "/BACKUP.001"},
        {"HOST_FULL_AT", std::to_string(c.fills_at)},
        // The sanitizers' run-time is not the first library loaded.
        {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"}};
    Outcome backup = Command("BACKUP C:\\T\\*.* A:", "x" + kNextDiskette);
    // Cleared at once, so that the restore below runs without the write limit.
    extra_env_.clear();
    ASSERT_EQ(backup.status, 0) << backup.screen;
    // The bytes that did get written before the short write stay and are used, so the file ends
    // exactly at the limit.
    EXPECT_EQ(Read("a/DISK01/BACKUP.001").size(), c.fills_at);
    EXPECT_THAT(ControlEntries(Read("a/DISK01/CONTROL.001")), ElementsAreArray(c.first));
    EXPECT_THAT(ControlEntries(Read("a/DISK02/CONTROL.002")), ElementsAreArray(c.second));
    // C.TXT may have been finished only on the second diskette; its archive bit must be clear like
    // the others.
    for (const Original& file : files) {
      EXPECT_EQ(Attributes("c/" + file.path), 0u) << file.path;
    }

    fs::remove_all(Host("c/T"));
    Outcome restore = Command("RESTORE A: C:\\T\\*.*", "x" + kNextDiskette);
    ASSERT_EQ(restore.status, 0) << restore.screen;
    ExpectRestored(files);
  }
}

// The header, one directory block per directory, one file block per file,
// with the offsets, lengths and stamps of a fixed example.
TEST_F(BackupRestore, ControlFileFollowsThePublishedLayout) {
  // The three files cover an ordinary file, an empty one and one in a subdirectory, which needs a
  // directory block of its own.
  Put("c/DOCS/LETTER.TXT", Pattern(1000, 7), kMarch91, kArchive);
  Put("c/DOCS/README", "", kJune93, kReadOnly | kArchive);
  Put("c/DOCS/OLD/NOTE.TXT", "0123456789", kJan95, kHidden);
  // Put on the diskette before the run: a file and a directory in the root, to show which of them
  // BACKUP erases.
  Put("a/DISK01/OLDFILE.TXT", "erased by BACKUP", kJan95);
  fs::create_directories(Host("a/DISK01/KEEPDIR"));
  Outcome backup = Command("BACKUP C:\\DOCS A: /S", "x");
  ASSERT_EQ(backup.status, 0) << backup.screen;

  // Holds the bytes the control file should have, built up field by field in the order they stand
  // on the diskette.
  Layout expected;
  // Header, 139 bytes: diskette 1, the last.
  expected.Byte(0x8B);
  // The byte before this is the header's own length: 1 + 8 + 1 + 128 + 1 = 139, or 0x8B. The
  // directory and file blocks also begin with their length.
  expected.Text("BACKUP  ", 8);
  expected.Byte(1);
  expected.Text("", 128);
  expected.Byte(0xFF);
  // DOCS: two files; the next directory block at 139 + 70 + 2 * 34 = 277.
  expected.Byte(0x46);
  // A directory block has 1 + 63 + 2 + 4 = 70 bytes, or 0x46: length, path without drive or
  // leading backslash, number of file blocks, and the offset of the next directory block.
  expected.Text("DOCS", 63);
  expected.Word(2);
  expected.Dword(277);
  // A file block has 34 bytes, or 0x22: length, name, flags, size of the whole file, part number,
  // offset in BACKUP.001, bytes held on this diskette, attributes, a zero byte, time and date.
  expected.Byte(0x22);
  expected.Text("LETTER.TXT", 12);
  expected.Byte(0x03);
  expected.Dword(1000);
  expected.Word(1);
  expected.Dword(0);
  expected.Dword(1000);
  // The attributes from before the backup: the archive bit is still on here although BACKUP clears
  // it in the source file, and the restore needs it to bring the file back as it was.
  expected.Byte(kArchive);
  expected.Byte(0);
  expected.Word(PackedTime(kMarch91));
  expected.Word(PackedDate(kMarch91));
  expected.Byte(0x22);
  expected.Text("README", 12);
  expected.Byte(0x03);
  expected.Dword(0);
  expected.Word(1);
  // The empty file takes the offset where its data would begin, just after the 1000 bytes of
  // LETTER.TXT, with a length of 0.
  expected.Dword(1000);
  expected.Dword(0);
  expected.Byte(kReadOnly | kArchive);
  expected.Byte(0);
  expected.Word(PackedTime(kJune93));
  expected.Word(PackedDate(kJune93));
  // DOCS\OLD: one file; the last directory block.
  expected.Byte(0x46);
  expected.Text("DOCS\\OLD", 63);
  expected.Word(1);
  // This value in place of an offset ends the chain of directory blocks.
  expected.Dword(0xFFFFFFFF);
  expected.Byte(0x22);
  expected.Text("NOTE.TXT", 12);
  expected.Byte(0x03);
  expected.Dword(10);
  expected.Word(1);
  // Offsets run on through the whole of BACKUP.001 and do not start again for each directory: 1000
  // bytes of LETTER.TXT and none of README come before.
  expected.Dword(1000);
  expected.Dword(10);
  expected.Byte(kHidden);
  expected.Byte(0);
  expected.Word(PackedTime(kJan95));
  expected.Word(PackedDate(kJan95));

  std::string control = Read("a/DISK01/CONTROL.001");
  ASSERT_EQ(control.size(), expected.bytes.size());
  // Compared byte by byte so that a failure names the offset. The sizes were asserted equal first,
  // which keeps the index inside both strings.
  for (std::size_t i = 0; i < expected.bytes.size(); i++) {
    EXPECT_EQ(static_cast<unsigned char>(control[i]), static_cast<unsigned char>(expected.bytes[i]))
        << "at offset " << i;
  }
  // The data file is the files' bytes end to end, with nothing between them.
  EXPECT_TRUE(Read("a/DISK01/BACKUP.001") == Pattern(1000, 7) + "0123456789");
  // The root's files went; its directories stay.
  EXPECT_FALSE(Exists("a/DISK01/OLDFILE.TXT"));
  EXPECT_TRUE(Exists("a/DISK01/KEEPDIR"));
}

// A set laid out by hand from the published layout, not by BACKUP: the root's
// directory block, data not in the order of the blocks, bytes no block names,
// and a file going on on the second diskette.
TEST_F(BackupRestore, RestoreReadsASetLaidOutByHand) {
  // These three helpers write the same blocks as the layout test above, with the fields that
  // differ between sets as parameters.
  auto header = [](Layout& control, int diskette, bool last) {
    control.Byte(0x8B);
    control.Text("BACKUP  ", 8);
    control.Byte(diskette);
    control.Text("", 128);
    control.Byte(last ? 0xFF : 0x00);
  };
  auto directory = [](Layout& control, const std::string& path, unsigned files,
                      std::uint32_t next) {
    control.Byte(0x46);
    control.Text(path, 63);
    control.Word(files);
    control.Dword(next);
  };
  auto file = [](Layout& control, const std::string& name, unsigned flags, std::uint32_t size,
                 unsigned part, std::uint32_t offset, std::uint32_t length, unsigned attributes,
                 const Stamp& stamp) {
    control.Byte(0x22);
    control.Text(name, 12);
    control.Byte(flags);
    control.Dword(size);
    control.Word(part);
    control.Dword(offset);
    control.Dword(length);
    control.Byte(attributes);
    control.Byte(0);
    control.Word(PackedTime(stamp));
    control.Word(PackedDate(stamp));
  };
  const std::string score = Pattern(30, 8);
  Layout first;
  header(first, 1, false);
  // The root has an empty path. Its one file block follows, so the next directory block is at 139
  // + 70 + 34 = 243.
  directory(first, "", 1, 0x8B + 0x46 + 0x22);
  file(first, "ROOT.TXT", 0x03, 5, 1, 20, 5, kArchive, kMarch91);
  directory(first, "GAMES", 2, 0xFFFFFFFF);
  file(first, "HI.TXT", 0x03, 3, 1, 0, 3, kReadOnly, kJune93);
  // Flags 2 and a length of 20 out of 30: the other 10 bytes are part 2 on the second diskette.
  file(first, "SCORE.DAT", 0x02, 30, 1, 25, 20, kHidden | kArchive, kJan95);
  Layout second;
  header(second, 2, true);
  directory(second, "GAMES", 1, 0xFFFFFFFF);
  // The offset counts from the start of this diskette's own data file, so the second part begins
  // at 0 again.
  file(second, "SCORE.DAT", 0x03, 30, 2, 0, 10, kHidden | kArchive, kJan95);
  Put("a/DISK01/CONTROL.001", first.bytes, kJan95);
  // The offsets in the blocks point in here: "abc" at 0 to 2, 17 bytes of filler at 3 to 19,
  // "root!" at 20 to 24, and the first 20 bytes of the score from 25. A restore that read the data
  // straight through in block order would fail.
  Put("a/DISK01/BACKUP.001", "abc" + std::string(17, '#') + "root!" + score.substr(0, 20), kJan95);
  Put("a/DISK02/CONTROL.002", second.bytes, kJan95);
  Put("a/DISK02/BACKUP.002", score.substr(20), kJan95);

  Outcome restore = Command("RESTORE A: C:\\*.* /S", "x" + kNextDiskette);
  ASSERT_EQ(restore.status, 0) << restore.screen;
  // The header built above has no date field; the files on both diskettes were all stamped with
  // this day.
  EXPECT_THAT(restore.screen, HasSubstr("*** Files were backed up 01-31-1995 ***"));
  ExpectRestored({{"ROOT.TXT", "root!", kMarch91, kArchive},
                  {"GAMES/HI.TXT", "abc", kJune93, kReadOnly},
                  {"GAMES/SCORE.DAT", score, kJan95, kHidden | kArchive}});
}

// A set of DOS 2.0-3.2 laid out by hand from its published layout: a
// header before each saved file, BACKUPID.@@@ on each diskette, a second
// HI.TXT under HI.@01, and SCORE.DAT split over the two diskettes.
TEST_F(BackupRestore, RestoreReadsTheOldSetsOfDos2) {
  // The 128 bytes of BACKUPID.@@@: last-diskette mark, diskette number, year, day, month, and 121
  // bytes of zero fill, as 1 + 2 + 2 + 1 + 1 + 121 = 128.
  auto set_id = [](int diskette, bool last) {
    Layout id;
    id.Byte(last ? 0xFF : 0x00);
    id.Word(diskette);
    id.Word(1987);
    id.Byte(14);  // day
    id.Byte(3);   // month
    id.Text("", 121);
    return id.bytes;
  };
  // The fields up to the path length take 1 + 1 + 3 + 78 + 1 = 84 bytes, or 0x54, and zeros fill
  // the header up to 128. The length counts the closing zero byte as well: "\ROOT.TXT" has 9
  // characters and gives 10.
  auto saved = [](int diskette, bool last_part, const std::string& path, const std::string& data) {
    Layout header;
    header.Byte(last_part ? 0xFF : 0x00);
    header.Byte(diskette);
    header.Text("", 3);
    header.Text(path, 78);
    header.Byte(static_cast<unsigned>(path.size()) + 1);
    header.Text("", 128 - 0x54);
    return header.bytes + data;
  };
  const std::string score = Pattern(3000, 11);
  const std::string big = Pattern(20000, 12);
  Put("a/DISK01/BACKUPID.@@@", set_id(1, false), kJan95);
  // This header has no field for time or attributes, so the file on the diskette carries those of
  // the original itself.
  Put("a/DISK01/ROOT.TXT", saved(1, true, "\\ROOT.TXT", "root!"), kMarch91, kArchive);
  Put("a/DISK01/HI.TXT", saved(1, true, "\\GAMES\\HI.TXT", "games"), kJune93, kReadOnly);
  // Two files named HI.TXT cannot share the diskette's root, so this one has another name there;
  // the path in its header says where it belongs.
  Put("a/DISK01/HI.@01", saved(1, true, "\\DOCS\\HI.TXT", "docs"), kJan95, kHidden);
  Put("a/DISK01/SCORE.DAT", saved(1, false, "\\GAMES\\SCORE.DAT", score.substr(0, 1000)), kJan95,
      kArchive);
  fs::create_directories(Host("a/DISK02"));
  Put("a/DISK02/BACKUPID.@@@", set_id(2, true), kJan95);
  Put("a/DISK02/BIG.DAT", saved(2, true, "\\BIG.DAT", big), kJune93, 0);
  Put("a/DISK02/SCORE.DAT", saved(2, true, "\\GAMES\\SCORE.DAT", score.substr(1000)), kJan95,
      kArchive);

  Outcome restore = Command("RESTORE A: C:\\*.* /S", "x" + kNextDiskette);
  ASSERT_EQ(restore.status, 0) << restore.screen;
  // The date comes from BACKUPID.@@@, 14 March 1987, and not from the stamps of the files, which
  // are from 1991 to 1995.
  EXPECT_THAT(restore.screen, HasSubstr("*** Files were backed up 03-14-1987 ***"));
  // SCORE.DAT comes first on the second diskette although BIG.DAT is before it by name: a file
  // left open by the diskette before is finished first.
  EXPECT_THAT(restore.screen, HasSubstr("Diskette: 02\n\\GAMES\\SCORE.DAT\n"));
  ExpectRestored({{"ROOT.TXT", "root!", kMarch91, kArchive},
                  {"GAMES/HI.TXT", "games", kJune93, kReadOnly},
                  {"DOCS/HI.TXT", "docs", kJan95, kHidden},
                  {"GAMES/SCORE.DAT", score, kJan95, kArchive},
                  {"BIG.DAT", big, kJune93, 0}});
  EXPECT_FALSE(Exists("c/HI.@01"));

  // Only the files the target path names.
  fs::remove_all(Host("c/GAMES"));
  fs::remove_all(Host("c/DOCS"));
  // The target's file pattern does the choosing: HI.TXT is in the same directory but does not
  // begin with S, and DOCS is not asked for.
  restore = Command("RESTORE A: C:\\GAMES\\S*.*", "x" + kNextDiskette);
  ASSERT_EQ(restore.status, 0) << restore.screen;
  EXPECT_TRUE(Read("c/GAMES/SCORE.DAT") == score);
  EXPECT_FALSE(Exists("c/GAMES/HI.TXT"));
  EXPECT_FALSE(Exists("c/DOCS"));

  // The second diskette alone: the file it goes on with is not put back in part.
  fs::remove_all(Host("c/GAMES"));
  // The first diskette is moved out of the box, so the run begins with part 2 of SCORE.DAT and has
  // no part 1 to add it to.
  fs::rename(Host("a/DISK01"), Host("first"));
  restore = Command("RESTORE A: C:\\*.* /S", "x");
  EXPECT_THAT(restore.screen, HasSubstr("Warning! Diskette is out of sequence"));
  EXPECT_FALSE(Exists("c/GAMES/SCORE.DAT"));

  // A diskette whose files do not all carry a header of the set is none.
  fs::rename(Host("first"), Host("a/DISK01"));
  fs::remove_all(Host("a/DISK02"));
  // With 200 bytes the stray file is longer than the 128-byte header, so its size alone does not
  // rule it out.
  Put("a/DISK01/STRAY.TXT", std::string(200, 'x'), kJan95);
  restore = Command("RESTORE A: C:\\*.* /S", "x");
  // One such file makes the whole diskette no part of a set, even though the files beside it carry
  // good headers.
  EXPECT_EQ(restore.status, 1);
  EXPECT_THAT(restore.screen, HasSubstr("Source does not contain backup files"));
}

TEST_F(BackupRestore, SubdirectoriesAndArchiveBitChooseTheFiles) {
  struct Case {
    const char* line;
    std::vector<std::string> entries;
  };
  // The NEW files have the archive bit and the OLD ones do not, so the lines with /M must give NEW
  // alone. Naming a directory, as in C:\T, takes all the files in it, and switches may be written
  // together, as in /S/M.
  const Case cases[] = {
      {"BACKUP C:\\T\\*.* A:", {"T\\NEW.TXT 1 3", "T\\OLD.TXT 1 3"}},
      {"BACKUP C:\\T A: /S",
       {"T\\NEW.TXT 1 3", "T\\OLD.TXT 1 3", "T\\S\\NEW.DOC 1 3", "T\\S\\OLD.DOC 1 3"}},
      {"BACKUP C:\\T\\*.* A: /M", {"T\\NEW.TXT 1 3"}},
      {"BACKUP C:\\T\\*.DOC A: /S/M", {"T\\S\\NEW.DOC 1 3"}},
      {"BACKUP C:\\T\\OLD.TXT A:", {"T\\OLD.TXT 1 3"}},
  };
  for (const Case& c : cases) {
    // Written again in each round, because the backup before cleared the archive bits and the /M
    // lines would then find nothing.
    Put("c/T/NEW.TXT", "n", kJan95, kArchive);
    Put("c/T/OLD.TXT", "o", kMarch91, 0);
    Put("c/T/S/NEW.DOC", "nd", kJan95, kArchive);
    Put("c/T/S/OLD.DOC", "od", kMarch91, 0);
    Outcome backup = Command(c.line, "x");
    ASSERT_EQ(backup.status, 0) << c.line << "\n" << backup.screen;
    EXPECT_EQ(ControlEntries(Read("a/DISK01/CONTROL.001")), c.entries) << c.line;
  }

  // After /M the bits are clear: a second run finds nothing and leaves the
  // diskette as it was.
  Put("c/T/NEW.TXT", "n", kJan95, kArchive);
  ASSERT_EQ(Command("BACKUP C:\\T\\*.* A: /M", "x").status, 0);
  EXPECT_EQ(Attributes("c/T/NEW.TXT"), 0u);
  // Taken after the first backup, so the comparison below shows that the set it wrote is still
  // whole.
  auto before = Contents("a");
  Outcome again = Command("BACKUP C:\\T\\*.* A: /M", "x");
  EXPECT_EQ(again.status, 1);
  EXPECT_THAT(again.screen, HasSubstr("Warning! No files were found to back up"));
  // With nothing to back up the run ends before it asks for a diskette, and so before anything on
  // one could be erased.
  EXPECT_THAT(again.screen, Not(HasSubstr("Insert backup diskette")));
  EXPECT_EQ(Contents("a"), before);
}

TEST_F(BackupRestore, DateAndTimeSwitchesChooseTheFiles) {
  struct Case {
    const char* line;
    std::vector<std::string> entries;
  };
  // /D takes files from that day on. MID.TXT is stamped 17:05:02 on 1 June 1993, so /T:17:05 lets
  // it in and /T:17:06 leaves it out. Leading zeros may be missing and the year may have two
  // digits or four.
  const Case cases[] = {
      {"BACKUP C:\\T\\*.* A: /D:06-01-93", {"T\\MID.TXT 1 3", "T\\NEW.TXT 1 3"}},
      {"BACKUP C:\\T\\*.* A: /D:6-1-1993 /T:17:05", {"T\\MID.TXT 1 3", "T\\NEW.TXT 1 3"}},
      {"BACKUP C:\\T\\*.* A: /D:06-01-93 /T:17:06", {"T\\NEW.TXT 1 3"}},
      {"BACKUP C:\\T\\*.* A: /D:01-31-95", {"T\\NEW.TXT 1 3"}},
      {"BACKUP C:\\T\\*.* A: /F", {"T\\MID.TXT 1 3", "T\\NEW.TXT 1 3", "T\\OLD.TXT 1 3"}},
  };
  Put("c/T/OLD.TXT", "o", kMarch91, 0);
  Put("c/T/MID.TXT", "m", kJune93, 0);
  Put("c/T/NEW.TXT", "n", kJan95, 0);
  for (const Case& c : cases) {
    Outcome backup = Command(c.line, "x");
    ASSERT_EQ(backup.status, 0) << c.line << "\n" << backup.screen;
    EXPECT_EQ(ControlEntries(Read("a/DISK01/CONTROL.001")), c.entries) << c.line;
  }
  // In turn: no month 13, no 30 February, a letter after the year, no hour 25, a switch without
  // its value, and a time without minutes.
  for (const char* bad : {"/D:13-01-93", "/D:02-30-93", "/D:1-1-79x", "/T:25:00", "/D", "/T:12"}) {
    Outcome run = Command(std::string("BACKUP C:\\T\\*.* A: ") + bad, "x");
    EXPECT_EQ(run.status, 4) << bad;
    EXPECT_THAT(run.screen, HasSubstr("Invalid parameter")) << bad;
  }

  // RESTORE chooses by the saved date and time of day, and by the target.
  ASSERT_EQ(Command("BACKUP C:\\T\\*.* A:", "x").status, 0);
  struct Restored {
    const char* switches;
    std::vector<std::string> files;
  };
  // /B and /A limit the date, /E and /L the time of day, and the limits themselves are included:
  // /L:17:05:02 with /E:17:05:02 still takes MID.TXT. /E:12:00 takes OLD.TXT alone, saved at
  // 09:26:54, whatever the dates are.
  const Restored restores[] = {
      {"/B:01-01-94", {"MID.TXT", "OLD.TXT"}},    {"/A:06-01-93", {"MID.TXT", "NEW.TXT"}},
      {"/A:06-02-93 /B:01-31-1995", {"NEW.TXT"}}, {"/E:12:00", {"OLD.TXT"}},
      {"/L:12:00:00", {"MID.TXT", "NEW.TXT"}},    {"/L:17:05:02 /E:17:05:02", {"MID.TXT"}},
  };
  for (const Restored& r : restores) {
    // Emptied each time, so that the directory then holds only what this run put back.
    fs::remove_all(Host("c/T"));
    Outcome run = Command(std::string("RESTORE A: C:\\T\\*.* ") + r.switches, "x");
    ASSERT_EQ(run.status, 0) << r.switches << "\n" << run.screen;
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(Host("c/T"))) {
      found.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, while the expected lists are sorted by name.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, r.files) << r.switches;
  }

  // /N puts back only what is gone; /M also what changed (its archive bit on).
  Put("c/T/OLD.TXT", "old, changed", kJan95, kArchive);
  // Its text differs from the saved one but its archive bit is off, so /M must leave it: the
  // choice goes by the bit, not by the contents.
  Put("c/T/MID.TXT", "mid, kept", kJan95, 0);
  fs::remove(Host("c/T/NEW.TXT"));
  ASSERT_EQ(Command("RESTORE A: C:\\T\\*.* /N", "x").status, 0);
  EXPECT_EQ(Read("c/T/OLD.TXT"), "old, changed");
  EXPECT_EQ(Read("c/T/MID.TXT"), "mid, kept");
  EXPECT_EQ(Read("c/T/NEW.TXT"), "n");
  // Removed again, as the /N run has just put it back; this shows that /M also brings back missing
  // files.
  fs::remove(Host("c/T/NEW.TXT"));
  ASSERT_EQ(Command("RESTORE A: C:\\T\\*.* /M", "x").status, 0);
  EXPECT_EQ(Read("c/T/OLD.TXT"), "o");
  EXPECT_EQ(Read("c/T/MID.TXT"), "mid, kept");
  EXPECT_EQ(Read("c/T/NEW.TXT"), "n");
  // All three files exist by now, so /N has nothing to do, which counts as finding no files and
  // gives exit code 1.
  Outcome none = Command("RESTORE A: C:\\T\\*.* /N", "x");
  EXPECT_EQ(none.status, 1);
  EXPECT_THAT(none.screen, HasSubstr("Warning! No files were found to restore"));
}

// The log of DOS 3.3: the date and time, then each file with the diskette
// it begins on; added to on each run, and never backed up itself.
TEST_F(BackupRestore, TheLogNamesEachFileWithItsDiskette) {
  Put("c/T/A.TXT", "a", kMarch91, 0);
  // At 500,000 bytes this file runs over to a second diskette. The log gives it 001, where it
  // begins, and gives Z.TXT 002.
  Put("c/T/BIG.DAT", Pattern(500000, 13), kJune93, 0);
  Put("c/T/Z.TXT", "z", kJan95, 0);
  Outcome backup = Command("BACKUP C:\\T\\*.* A: /L", "x" + kNextDiskette);
  ASSERT_EQ(backup.status, 0) << backup.screen;
  std::string log = Read("c/BACKUP.LOG");
  // A pattern and not a fixed text, since the first line holds the time of the run.
  EXPECT_THAT(log,
              ::testing::MatchesRegex("\r\n[0-9]{2}-[0-9]{2}-[0-9]{4}  [0-9]{2}:[0-9]{2}:[0-9]{2}"
                                      "\r\n001  \\\\T\\\\A.TXT\r\n001  \\\\T\\\\BIG.DAT\r\n"
                                      "002  \\\\T\\\\Z.TXT\r\n"));
  // The log lies in the root of C:, so *.* with /S would match it; this run shows that it is left
  // out. The text of the first run must stay at its start.
  ASSERT_EQ(Command("BACKUP C:\\*.* A: /S /L", "x" + kNextDiskette).status, 0);
  EXPECT_EQ(Read("c/BACKUP.LOG").substr(0, log.size()), log);
  EXPECT_THAT(ControlEntries(Read("a/DISK01/CONTROL.001")),
              Not(::testing::Contains(HasSubstr("BACKUP.LOG"))));
  // /L may name the log file itself, here on another drive.
  ASSERT_EQ(Command("BACKUP C:\\T\\A.TXT A: /L:D:\\SAVED.LOG", "x").status, 0);
  EXPECT_THAT(Read("d/SAVED.LOG"), HasSubstr("\r\n001  \\T\\A.TXT\r\n"));
}

TEST_F(BackupRestore, RestoreTakesOnlyTheFilesItsPatternMatches) {
  Put("c/T/NEW.TXT", "n", kMarch91, kArchive);
  Put("c/T/OLD.TXT", "o", kMarch91, kArchive);
  Put("c/T/NOTES.DOC", "d", kMarch91, kArchive);
  ASSERT_EQ(Command("BACKUP C:\\T\\*.* A:", "x").status, 0);
  fs::remove_all(Host("c/T"));
  fs::create_directories(Host("c/T"));
  // The lower-case n matches a capital, and ? stands for one character: NEW fits N?W, while OLD
  // and NOTES do not.
  Outcome run = Command("RESTORE A: C:\\T\\n?W.*", "x");
  ASSERT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(Read("c/T/NEW.TXT"), "n");
  EXPECT_FALSE(fs::exists(Host("c/T/OLD.TXT")));
  EXPECT_FALSE(fs::exists(Host("c/T/NOTES.DOC")));
  // The same set is read a second time with another pattern; what is not asked for must still stay
  // away.
  run = Command("RESTORE A: C:\\T\\*.DOC", "x");
  ASSERT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(Read("c/T/NOTES.DOC"), "d");
  EXPECT_FALSE(fs::exists(Host("c/T/OLD.TXT")));
}

TEST_F(BackupRestore, AddingPutsNewFilesOnTheLastDisketteOfTheSet) {
  Put("c/T/FIRST.TXT", Pattern(3000, 4), kMarch91, kArchive);
  Put("c/U/SECOND.TXT", Pattern(2000, 5), kJan95, kArchive);
  ASSERT_EQ(Command("BACKUP C:\\T\\*.* A:", "x").status, 0);
  Outcome add = Command("BACKUP C:\\U\\*.* A: /A", "x");
  ASSERT_EQ(add.status, 0) << add.screen;
  EXPECT_THAT(add.screen, HasSubstr("Insert last backup diskette in drive A:"));
  EXPECT_THAT(add.screen, Not(HasSubstr("will be erased")));
  // In a directory block the offset of the next one stands at 0x42, after 1 byte of length, 63 of
  // path and 2 of count. Before the addition the first block was the last; now it must lead to
  // 243, or 0xF3, stored low byte first.
  std::string control = Read("a/DISK01/CONTROL.001");
  EXPECT_THAT(ControlEntries(control), ElementsAre("T\\FIRST.TXT 1 3", "U\\SECOND.TXT 1 3"));
  // The first directory block now leads to the second, at 139 + 70 + 34.
  EXPECT_EQ(control.substr(0x8B + 0x42, 4), std::string("\xF3\x00\x00\x00", 4));
  // The set still ends on this diskette, so the last-diskette mark must be left standing when
  // files are added.
  EXPECT_EQ(control[0x8A], '\xFF');

  fs::remove_all(Host("c/T"));
  fs::remove_all(Host("c/U"));
  ASSERT_EQ(Command("RESTORE A: C:\\*.* /S", "x").status, 0);
  EXPECT_TRUE(Read("c/T/FIRST.TXT") == Pattern(3000, 4));
  EXPECT_TRUE(Read("c/U/SECOND.TXT") == Pattern(2000, 5));
}

// On a hard disk the set goes into its BACKUP directory, all of it there.
TEST_F(BackupRestore, AHardDiskTargetTakesTheSetInItsBackupDirectory) {
  // The same tree that fills three diskettes, so a hard disk target must show that it is not split
  // there.
  PutTree(ThreeDisketteTree());
  Put("d/BACKUP/STALE.TXT", "erased", kMarch91);
  Put("d/KEEP.TXT", "kept", kMarch91);
  // The single "x" answers the warning about erasing; there is no diskette to change.
  Outcome backup = Command("BACKUP C:\\WORK\\*.* D: /S", "x");
  ASSERT_EQ(backup.status, 0) << backup.screen;
  EXPECT_THAT(backup.screen,
              HasSubstr("WARNING! Files in the target drive\nD:\\BACKUP directory will be erased"));
  EXPECT_THAT(backup.screen, Not(HasSubstr("Insert")));
  // One entry for each of the six files; a file split in parts would have added more.
  EXPECT_EQ(ControlEntries(Read("d/BACKUP/CONTROL.001")).size(), 6u);
  EXPECT_EQ(Read("d/BACKUP/CONTROL.001")[0x8A], '\xFF');
  EXPECT_FALSE(Exists("d/BACKUP/STALE.TXT"));
  EXPECT_EQ(Read("d/KEEP.TXT"), "kept");

  fs::permissions(Host("c/WORK/A.TXT"), fs::perms::owner_write, fs::perm_options::add);
  fs::remove_all(Host("c/WORK"));
  // No keys are given, as a restore from a hard disk stops at no prompt.
  Outcome restore = Command("RESTORE D: C:\\WORK\\*.* /S", "");
  ASSERT_EQ(restore.status, 0) << restore.screen;
  ExpectRestored(ThreeDisketteTree());
}

// A diskette of this run put in again is not erased.
TEST_F(BackupRestore, TheDisketteJustWrittenIsNotTakenForTheNext) {
  Put("c/T/BIG.DAT", Pattern(500000, 6), kJune93);
  // The second "x" answers the prompt for diskette 02 while the first is still in the drive. After
  // the refusal, kNextDiskette brings the right one.
  Outcome backup = Command("BACKUP C:\\T\\*.* A:", "xx" + kNextDiskette);
  ASSERT_EQ(backup.status, 0) << backup.screen;
  EXPECT_THAT(backup.screen,
              HasSubstr("Diskette in drive A: is backup diskette 01 of this backup"));
  // The first diskette still has its entry, so the wrong answer cost nothing.
  EXPECT_THAT(ControlEntries(Read("a/DISK01/CONTROL.001")), ElementsAre("T\\BIG.DAT 1 2"));
  EXPECT_THAT(ControlEntries(Read("a/DISK02/CONTROL.002")), ElementsAre("T\\BIG.DAT 2 3"));
}

// The diskettes of the set in the box in another order, or one of another
// set among them: the wrong one is named and the right one asked for again.
TEST_F(BackupRestore, RestoreAsksAgainForADisketteOutOfSequenceOrOfAnotherSet) {
  BackUpThreeDiskettes();
  // The set is moved aside and copied into the box for each case, so that every round starts from
  // the same diskettes.
  fs::rename(Host("a"), Host("set"));
  // Large enough for two diskettes and with a file of the same name, so other/DISK02 has the right
  // number and a BIG.DAT on it, yet belongs to another set.
  PutTree({{"OTHER/BIG.DAT", Pattern(450000, 9), kJune93, 0}});
  fs::create_directories(Host("a/DISK01"));
  ASSERT_EQ(Command("BACKUP C:\\OTHER\\*.* A:", "x" + kNextDiskette).status, 0);
  fs::rename(Host("a"), Host("other"));

  struct Case {
    std::vector<std::string> box;  // diskettes in the order of the box
    const char* warning;
  };
  // In both boxes the wrong diskette comes second, while BIG.DAT is only partly restored, and the
  // right one follows it.
  const Case cases[] = {
      {{"set/DISK01", "set/DISK03", "set/DISK02", "set/DISK03"},
       "Warning! Diskette is out of sequence"},
      {{"set/DISK01", "other/DISK02", "set/DISK02", "set/DISK03"},
       "Warning! Diskette is not part of this backup set"},
  };
  for (const Case& c : cases) {
    fs::remove_all(Host("a"));
    fs::create_directories(Host("a"));
    fs::remove_all(Host("c/WORK"));
    // The copies are named D0 to D3 in the order in which they are to be put in.
    for (std::size_t i = 0; i < c.box.size(); i++) {
      fs::copy(Host(c.box[i]), Host("a/D" + std::to_string(i)), fs::copy_options::recursive);
    }
    // Three changes for a set of three, since one diskette is refused and costs a prompt of its
    // own.
    Outcome restore =
        Command("RESTORE A: C:\\WORK\\*.* /S", "x" + kNextDiskette + kNextDiskette + kNextDiskette);
    ASSERT_EQ(restore.status, 0) << restore.screen;
    EXPECT_THAT(restore.screen,
                HasSubstr(std::string(c.warning) + "\n\nInsert backup diskette 02 in drive A:"));
    ExpectRestored(ThreeDisketteTree());
  }
}

// Ended at the prompt for a diskette that holds the rest of a file: the part
// already restored does not stay.
TEST_F(BackupRestore, RestoreEndedInsideAFileLeavesNoPartOfIt) {
  BackUpThreeDiskettes();
  fs::remove_all(Host("c/WORK"));
  // Without these two, changing the diskette brings none that holds the rest of BIG.DAT. The
  // prompt comes again and Ctrl-C ends the run there.
  fs::rename(Host("a/DISK02"), Host("keep2"));
  fs::rename(Host("a/DISK03"), Host("keep3"));
  Outcome restore = Command("RESTORE A: C:\\WORK\\*.* /S", "x" + kNextDiskette + kControlC);
  EXPECT_EQ(restore.status, 3);
  EXPECT_THAT(restore.screen, HasSubstr("Source does not contain backup files"));
  // Files that were complete before the end stay; only the unfinished one is taken away.
  EXPECT_TRUE(Exists("c/WORK/A.TXT"));
  EXPECT_FALSE(Exists("c/WORK/BIG.DAT"));
}

// A target that fills up ends the restore; the file it filled up in goes.
TEST_F(BackupRestore, RestoreOntoAFullTargetLeavesNoPartOfTheFile) {
  BackUpThreeDiskettes();
  // The target is a diskette in B:. A.TXT has 14 bytes and fits; BIG.DAT has 450,000 and does not.
  fs::create_directories(Host("b/DISK01"));
  Outcome restore = Command("RESTORE A: B:\\WORK\\*.* /S", "x" + kNextDiskette);
  EXPECT_EQ(restore.status, 4);
  EXPECT_THAT(restore.screen, HasSubstr("\\WORK\\BIG.DAT\n\nInsufficient disk space"));
  EXPECT_EQ(Read("b/DISK01/WORK/A.TXT"), "first letter\r\n");
  EXPECT_FALSE(Exists("b/DISK01/WORK/BIG.DAT"));
}

TEST_F(BackupRestore, RestoreAsksBeforeReplacingReadOnlyOrChangedFiles) {
  Put("c/P/LOCKED.TXT", "locked as saved", kMarch91, 0);
  Put("c/P/EDITED.TXT", "edited as saved", kMarch91, 0);
  Put("c/P/SAME.TXT", "same as saved", kMarch91, 0);
  ASSERT_EQ(Command("BACKUP C:\\P\\*.* A:", "x").status, 0);
  // Each file differs from the saved one in its own way: LOCKED by the read-only attribute, EDITED
  // by its stamp, SAME by its bytes alone. Only the first two are asked about, so /P goes by
  // attribute and stamp.
  Put("c/P/LOCKED.TXT", "locked later", kMarch91, kReadOnly);
  Put("c/P/EDITED.TXT", "edited later", kJan95, 0);
  Put("c/P/SAME.TXT", "changed bytes, same stamp", kMarch91, 0);

  // Asked in name order: EDITED, then LOCKED; SAME is replaced unasked.
  Outcome restore = Command("RESTORE A: C:\\P\\*.* /P", "xny");
  ASSERT_EQ(restore.status, 0) << restore.screen;
  // The typed n and y are shown as capitals on the screen.
  EXPECT_THAT(restore.screen, HasSubstr("Warning! File \\P\\EDITED.TXT\nwas changed after it was "
                                        "backed up\nReplace the file (Y/N)?N"));
  EXPECT_THAT(
      restore.screen,
      HasSubstr("Warning! File \\P\\LOCKED.TXT\nis a read-only file\nReplace the file (Y/N)?Y"));
  EXPECT_EQ(Read("c/P/EDITED.TXT"), "edited later");
  EXPECT_EQ(Read("c/P/LOCKED.TXT"), "locked as saved");
  // The saved attributes replace those of the file on the disk, so the read-only bit is gone
  // again.
  EXPECT_EQ(Attributes("c/P/LOCKED.TXT"), 0u);
  EXPECT_EQ(Read("c/P/SAME.TXT"), "same as saved");

  // Without /P everything is replaced.
  Put("c/P/EDITED.TXT", "edited later", kJan95, kReadOnly);
  // EDITED.TXT is now both read-only and newer than the set, and the one key answers only the
  // diskette prompt.
  ASSERT_EQ(Command("RESTORE A: C:\\P\\*.*", "x").status, 0);
  EXPECT_EQ(Read("c/P/EDITED.TXT"), "edited as saved");
}

TEST_F(BackupRestore, BadInputGetsItsMessageAndChangesNothing) {
  Put("c/T/A.TXT", "a", kMarch91, kArchive);
  Put("a/DISK01/KEEP.TXT", "not a backup", kMarch91);
  // One command line, the keys it gets, a text that must be on the screen, and its exit code.
  struct Case {
    const char* line;
    const char* keys;
    const char* message;
    int status;
  };
  // Where keys is empty the line is refused before any prompt. Exit code 1 goes with no files or
  // no set found, 3 with Ctrl-C, Abort or a missing last diskette, and 4 with an error, which
  // includes answering Fail.
  const Case cases[] = {
      {"BACKUP", "", "Invalid number of parameters", 4},
      {"BACKUP C:\\T\\*.* A: B:", "", "Invalid number of parameters", 4},
      {"BACKUP C:\\T\\*.* A: /X", "", "Invalid parameter", 4},
      {"BACKUP C:\\T\\*.* A:\\SUB", "", "Invalid parameter", 4},
      {"BACKUP Q:\\T\\*.* A:", "", "Invalid drive specification", 4},
      {"BACKUP C:\\T\\*.* Q:", "", "Invalid drive specification", 4},
      {"BACKUP C:\\T\\*.* C:", "", "Source and target drives are the same", 4},
      {"BACKUP C:\\NOPE\\*.* A:", "", "Invalid path", 4},
      {"BACKUP C:\\T\\*.XYZ A:", "x", "Warning! No files were found to back up", 1},
      {"BACKUP C:\\T\\*.* B:", "xf", "Not ready error reading drive B\nAbort, Retry, Fail?F", 4},
      {"BACKUP C:\\T\\*.* A:", kControlC, "Strike any key when ready . . . ^C", 3},
      {"BACKUP C:\\T\\*.* A: /A", "x", "Last backup diskette not inserted", 3},
      {"RESTORE A:", "", "Invalid number of parameters", 4},
      {"RESTORE A: C:\\ C:\\T", "", "Invalid number of parameters", 4},
      {"RESTORE A: C:\\T\\*.* /Q", "", "Invalid parameter", 4},
      {"RESTORE A:\\T C:\\", "", "Invalid parameter", 4},
      {"RESTORE Q: C:\\", "", "Invalid drive specification", 4},
      {"RESTORE A: Q:\\", "", "Invalid drive specification", 4},
      {"RESTORE A: A:\\", "", "Source and target drives are the same", 4},
      {"RESTORE A: C:\\T\\*.*", "x", "Source does not contain backup files", 1},
      {"RESTORE B: C:\\T\\*.*", "xa", "Not ready error reading drive B\nAbort, Retry, Fail?A", 3},
      {"RESTORE B: C:\\T\\*.*", "x{CTRL-C}",
       "Not ready error reading drive B\nAbort, Retry, Fail?^C", 3},
  };
  // Taken once before the loop, so a change made by one line also shows at those after it.
  // KEEP.TXT would be lost if a line got as far as erasing the diskette.
  auto disks = Contents("a");
  auto files = Contents("c");
  for (const Case& c : cases) {
    Outcome run = Command(c.line, c.keys);
    EXPECT_EQ(run.status, c.status) << c.line << "\n" << run.screen;
    EXPECT_THAT(run.screen, HasSubstr(c.message)) << c.line;
    EXPECT_EQ(Contents("a"), disks) << c.line;
    EXPECT_EQ(Contents("c"), files) << c.line;
  }

  // Diskettes whose CONTROL file is not one: another kind of file, one cut
  // short, and ones whose paths would lead out of their directory.
  auto leading = [](const std::string& path, const std::string& name) {
    // Builds a control file that is complete in its form, with one directory and one file of 4
    // bytes to fit "data"; only the path and the name vary.
    Layout control;
    control.Byte(0x8B);
    control.Text("BACKUP  ", 8);
    control.Byte(1);
    control.Text("", 128);
    control.Byte(0xFF);
    control.Byte(0x46);
    control.Text(path, 63);
    control.Word(1);
    control.Dword(0xFFFFFFFF);
    control.Byte(0x22);
    control.Text(name, 12);
    control.Byte(0x03);
    control.Dword(4);
    control.Word(1);
    control.Dword(0);
    control.Dword(4);
    // Six zero bytes for attributes, the unused byte, time and date: 1 + 1 + 2 + 2.
    control.Text("", 6);
    return control.bytes;
  };
  // A full 139-byte header and then 5 of the 70 bytes of a directory block. "\x8B" is a literal of
  // its own because the B, A and C of BACKUP are hex digits and would be read as part of the
  // escape.
  const std::string cut_short =
      std::string("\x8B") + "BACKUP  \x01" + std::string(128, '\0') + "\xFF\x46WORK";
  // The last four lead elsewhere by "..", in the directory or in the name, by a drive letter in
  // the name, and by a path that begins at the root. Each must be refused before a file is
  // written.
  for (const std::string& control :
       {std::string("CONTROL FILE OF ANOTHER KIND"), cut_short, leading("T\\..\\DOS", "A.TXT"),
        leading("T", "..\\A.TXT"), leading("T", "C:A.TXT"), leading("\\DOS", "A.TXT")}) {
    Put("a/DISK01/CONTROL.001", control, kMarch91);
    Put("a/DISK01/BACKUP.001", "data", kMarch91);
    Outcome run = Command("RESTORE A: C:\\*.* /S", "x");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.screen, HasSubstr("Source does not contain backup files"));
    EXPECT_EQ(Contents("c"), files);
  }

  // A set whose files do not match the target path.
  ASSERT_EQ(Command("BACKUP C:\\T\\*.* A:", "x").status, 0);
  // Taken anew, because the backup just run cleared the archive bit of A.TXT.
  files = Contents("c");
  Outcome none = Command("RESTORE A: C:\\T\\*.DOC", "x");
  EXPECT_EQ(none.status, 1);
  EXPECT_THAT(none.screen, HasSubstr("Warning! No files were found to restore"));
  EXPECT_EQ(Contents("c"), files);
}

}  // namespace
}  // namespace backuptest

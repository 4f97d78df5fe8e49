/*
 * Runs DOS file commands through the command interpreter and checks what each leaves behind. Every
 * test lays out files in host folders that stand for the drives (c for C:, a/DISK1 for the
 * diskette in A:), passes a DOS line to Run, and then compares its exit status, the text on the
 * screen and the bytes on the host. The screen carries over from one Run to the next, so a test
 * either clears it with CLS or counts rows on from the earlier output. Refusals are mostly checked
 * against a snapshot of drive C: taken before the commands.
 */
#include "command_test_support.h"
// The machine's and the tools' headers after the host's.
#include "platform/dosfs/fat_volume.h"
#include "tests/support/fat_tools.h"

namespace {

using commandtest::CommandTest;
namespace fs = std::filesystem;

class Files : public CommandTest {
 protected:
  // The base class sets up first, and the three files here are the starting state the tests' file
  // counts and patterns rely on.
  void SetUp() override {
    CommandTest::SetUp();
    File("c/WORK/A.TXT", "first\r\n");
    File("c/WORK/B.TXT", "second\r\n");
    File("c/WORK/C.DAT", "data");
    // An old, fixed time: a copy stamped with the current time would differ from it, which is what
    // the time stamp check at the end of the copy test needs.
    Stamp("c/WORK/A.TXT", "1993-07-04 10:20:30");
  }
};

TEST_F(Files, CopyTakesWildCardsPatternsAndJoins) {
  struct Case {
    const char* line;
    // Host path of one file the line should make; for a pattern it stands for the whole group.
    const char* made;
    const char* bytes;
    const char* count;
  };
  // The order matters, since files pile up in WORK: it begins with three, the second case adds
  // A.BAK, the third A.OLD and B.OLD, and so the last case copies 3 + 3 = 6.
  const Case cases[] = {
      {"COPY C:\\WORK\\*.TXT A:\\", "a/DISK1/B.TXT", "second\r\n", "        2 File(s) copied"},
      {"COPY C:\\WORK\\A.TXT C:\\WORK\\A.BAK", "c/WORK/A.BAK", "first\r\n",
       "        1 File(s) copied"},
      {"copy c:\\work\\*.txt c:\\work\\*.old", "c/WORK/B.OLD", "second\r\n",
       "        2 File(s) copied"},
      // A join is a text copy: one Ctrl-Z ends it.
      {"COPY C:\\WORK\\*.TXT C:\\ALL.TXT", "c/ALL.TXT", "first\r\nsecond\r\n\x1A",
       "        1 File(s) copied"},
      // A name longer than DOS kept is cut as DOS cut it.
      {"COPY C:\\WORK\\C.DAT C:\\VERYLONGNAME.TEXT", "c/VERYLONG.TEX", "data",
       "        1 File(s) copied"},
      // The cases before left three more files there.
      {"COPY C:\\WORK", "c/C.DAT", "data", "        6 File(s) copied"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    // Without clearing, the count of an earlier case could satisfy the search below.
    Run("CLS");
    EXPECT_EQ(Run(test.line), 0);
    EXPECT_EQ(Read(test.made), test.bytes);
    EXPECT_NE(Screen().find(test.count), std::string::npos) << Screen();
  }
  // A copy keeps the time stamp.
  EXPECT_EQ(Tree("c/WORK").at("A.BAK").modified, Tree("c/WORK").at("A.TXT").modified);
}

TEST_F(Files, CopyAsTextEndsAtCtrlZAndAppendsOne) {
  const std::string end(1, '\x1A');
  File("c/T/DOC.TXT", "text" + end + "rest");
  // Two Ctrl-Zs in a row: a text copy stops at the first, a binary one must carry both.
  File("c/T/MORE.TXT", "more" + end + end);
  File("c/T/PLAIN.TXT", "plain");
  struct Case {
    const char* line;
    const char* made;
    std::string bytes;
  };
  // One file is copied whole unless /A is given, while a join is text unless /B is given. So J1
  // takes "text", "more" and "plain", each up to its first Ctrl-Z, and gets a single Ctrl-Z at the
  // end; J2 is the three files byte for byte.
  const Case cases[] = {
      {"COPY C:\\T\\DOC.TXT C:\\D1.TXT /A", "c/D1.TXT", "text" + end},
      {"COPY C:\\T\\DOC.TXT C:\\D2.TXT", "c/D2.TXT", "text" + end + "rest"},
      {"COPY C:\\T\\DOC.TXT C:\\D3.TXT /B", "c/D3.TXT", "text" + end + "rest"},
      {"COPY /A /V C:\\T\\PLAIN.TXT C:\\D4.TXT", "c/D4.TXT", "plain" + end},
      {"COPY C:\\T\\*.TXT C:\\J1.TXT", "c/J1.TXT", "textmoreplain" + end},
      {"COPY C:\\T\\*.TXT C:\\J2.TXT /B", "c/J2.TXT",
       "text" + end + "restmore" + end + end + "plain"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(Run(test.line), 0) << test.line << "\n" << Screen();
    EXPECT_EQ(Read(test.made), test.bytes) << test.line;
  }
}

TEST_F(Files, CopyRefusesWithoutChangingAFile) {
  File("c/LOCKED.TXT", "locked");
  // 0x01 is the DOS read-only attribute.
  Attributes("c/LOCKED.TXT", 0x01);
  struct Case {
    const char* line;
    const char* message;
  };
  // In the join onto B.TXT the target is also one of the sources, so going ahead would destroy
  // text still to be read; it is refused with B.TXT untouched.
  const Case cases[] = {
      {"COPY C:\\WORK\\A.TXT C:\\WORK", "File cannot be copied onto itself"},
      {"COPY C:\\WORK\\*.XYZ C:\\", "File not found - C:\\WORK\\*.XYZ"},
      {"COPY C:\\WORK\\A.TXT C:\\LOCKED.TXT", "File creation error - C:\\LOCKED.TXT"},
      {"COPY C:\\WORK\\A.TXT C:\\NOWHERE\\A.TXT", "Path not found"},
      {"COPY C:\\WORK\\*.TXT C:\\WORK\\B.TXT", "Content of destination lost before copy"},
      {"COPY", "Required parameter missing"},
      {"COPY C:\\WORK\\A.TXT Q:", "Invalid drive specification"},
      {"COPY A B C", "Too many parameters"},
      {"COPY C:\\WORK\\A.TXT C:\\ /X", "Invalid switch - /X"},
  };
  // Taken once LOCKED.TXT is in place and compared after each case, so a stray change is reported
  // under the line that made it.
  commandtest::HostTree before = Tree("c");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    Run("CLS");
    EXPECT_EQ(Run(test.line), 1);
    EXPECT_NE(Screen().find(test.message), std::string::npos) << Screen();
    EXPECT_EQ(Tree("c"), before);
  }
}

// Every file of a copy after the first finds a target that is there already
// as the first would: a writable one is replaced, a read-only or hidden one
// is refused and kept.
TEST_F(Files, LaterFilesOfACopyMeetTheirOldTargetsAsTheFirstDoes) {
  struct Case {
    unsigned attributes;
    const char* bytes;
    int status;
  };
  // The attributes are archive (an ordinary file), read-only and hidden.
  const Case cases[] = {{0x20, "second\r\n", 0}, {0x01, "old", 1}, {0x02, "old", 1}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.attributes);
    // Starts each round without the A.TXT and the marked B.TXT of the round before.
    fs::remove_all(Host("c/OUT"));
    File("c/OUT/B.TXT", "old");
    Attributes("c/OUT/B.TXT", test.attributes);
    Run("CLS");
    EXPECT_EQ(Run("COPY C:\\WORK\\*.TXT C:\\OUT"), test.status) << Screen();
    // A.TXT is copied in every round, so status 1 here means one file was refused, not that
    // nothing was copied.
    EXPECT_EQ(Read("c/OUT/A.TXT"), "first\r\n");
    EXPECT_EQ(Read("c/OUT/B.TXT"), test.bytes);
    EXPECT_EQ(Screen().find("File creation error - C:\\OUT\\B.TXT") != std::string::npos,
              test.status != 0)
        << Screen();
  }
}

// Files joined onto a diskette without room for them leave the old target.
TEST_F(Files, AJoinThatDoesNotFitKeepsTheTarget) {
  // The test needs the joined 400,000 bytes to exceed the room on the diskette in A:.
  File("c/BIG/ONE.DAT", std::string(200000, '1'));
  File("c/BIG/TWO.DAT", std::string(200000, '2'));
  File("a/DISK1/ALL.DAT", "old");
  EXPECT_EQ(Run("COPY C:\\BIG\\*.DAT A:\\ALL.DAT"), 1);
  EXPECT_EQ(Row(0), "Insufficient disk space");
  EXPECT_EQ(Read("a/DISK1/ALL.DAT"), "old");
}

TEST_F(Files, DelAsksBeforeEveryFileAndSparesReadOnlyOnes) {
  File("c/WORK/LOCKED.TXT", "locked");
  Attributes("c/WORK/LOCKED.TXT", 0x01);
  // One script serves both commands: the first DEL takes n, the second takes x, is asked again,
  // and takes Y.
  Start("n{ENTER}x{ENTER}Y{ENTER}");
  // Declining is not an error, hence status 0; the second command returns 1 because LOCKED.TXT was
  // refused.
  EXPECT_EQ(Run("DEL C:\\WORK\\*.*"), 0);
  EXPECT_EQ(Row(0), "Are you sure (Y/N)?n");
  EXPECT_TRUE(Exists("c/WORK/A.TXT"));
  // A directory named alone means all its files; an answer other than Y or N asks again.
  EXPECT_EQ(Run("ERASE C:\\WORK"), 1);
  EXPECT_EQ(Row(1), "Are you sure (Y/N)?x");
  EXPECT_EQ(Row(2), "Are you sure (Y/N)?Y");
  EXPECT_EQ(Row(3), "Access denied - LOCKED.TXT");
  EXPECT_FALSE(Exists("c/WORK/A.TXT"));
  EXPECT_FALSE(Exists("c/WORK/C.DAT"));
  EXPECT_EQ(Read("c/WORK/LOCKED.TXT"), "locked");
}

TEST_F(Files, DelOfAPatternRemovesOnlyItsFiles) {
  EXPECT_EQ(Run("DEL C:\\WORK\\*.TXT"), 0);
  EXPECT_FALSE(Exists("c/WORK/A.TXT"));
  EXPECT_TRUE(Exists("c/WORK/C.DAT"));
  // The same line again now matches nothing. Its message is on row 0, so the first DEL showed no
  // question and no text.
  EXPECT_EQ(Run("DEL C:\\WORK\\*.TXT"), 1);
  EXPECT_EQ(Row(0), "File not found");
  EXPECT_EQ(Run("DEL C:\\NOWHERE\\*.TXT"), 1);
  EXPECT_EQ(Row(1), "Path not found");
}

TEST_F(Files, RenRenamesByPatternAndRefusesDuplicates) {
  EXPECT_EQ(Run("REN C:\\WORK\\*.TXT *.DOC"), 0);
  EXPECT_EQ(Read("c/WORK/A.DOC"), "first\r\n");
  EXPECT_EQ(Read("c/WORK/B.DOC"), "second\r\n");
  EXPECT_FALSE(Exists("c/WORK/A.TXT"));
  EXPECT_EQ(Run("RENAME C:\\WORK\\A.DOC B.DOC"), 1);
  EXPECT_EQ(Row(0), "Duplicate file name or File not found");
  EXPECT_EQ(Read("c/WORK/A.DOC"), "first\r\n");
  EXPECT_EQ(Run("REN C:\\WORK\\NONE.DOC X.DOC"), 1);
  EXPECT_EQ(Row(1), "Duplicate file name or File not found");
  // The new name may not carry a path: REN does not move files.
  EXPECT_EQ(Run("REN C:\\WORK\\A.DOC C:\\A.DOC"), 1);
  EXPECT_EQ(Row(2), "Invalid parameter");
  EXPECT_TRUE(Exists("c/WORK/A.DOC"));
}

TEST_F(Files, RenOnAnImageDisketteRenamesInTheImage) {
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  std::string image = Host("disk.img").string();
  ASSERT_TRUE(kv::FatVolume::format(image, kv::DisketteKind::k720));
  // A: becomes the image file instead of a host folder, so the results are read back with the FAT
  // tools rather than Read.
  drives_ = "C=" + Host("c").string() + ";A=image:" + image;
  EXPECT_EQ(Run("COPY C:\\WORK\\*.* A:\\"), 0);
  EXPECT_EQ(Run("REN A:\\*.TXT *.DOC"), 0);
  EXPECT_EQ(Run("CLS"), 0);
  // C.DAT came over with the COPY, so the name is taken; its bytes are checked below to show it
  // was not overwritten.
  EXPECT_EQ(Run("REN A:\\A.DOC C.DAT"), 1);
  EXPECT_EQ(Row(0), "Duplicate file name or File not found");
  EXPECT_EQ(fattools::check(image), "");
  EXPECT_EQ(fattools::mtype(image, "::A.DOC"), "first\r\n");
  EXPECT_EQ(fattools::mtype(image, "::B.DOC"), "second\r\n");
  EXPECT_EQ(fattools::mtype(image, "::A.TXT"), "");
  EXPECT_EQ(fattools::mtype(image, "::C.DAT"), "data");
}

TEST_F(Files, DirectoriesAreMadeEnteredAndRemoved) {
  EXPECT_EQ(Run("MD C:\\NEW"), 0);
  EXPECT_TRUE(fs::is_directory(Host("c/NEW")));
  EXPECT_EQ(Run("MKDIR C:\\NEW"), 1);
  EXPECT_EQ(Row(0), "Unable to create directory");
  EXPECT_EQ(Run("CD C:\\NEW"), 0);
  // CD alone prints the current directory. Only commands that print use up rows, which is why the
  // row numbers skip the silent ones.
  EXPECT_EQ(Run("CD"), 0);
  EXPECT_EQ(Row(1), "C:\\NEW");
  EXPECT_EQ(Run("CHDIR C:\\NOWHERE"), 1);
  EXPECT_EQ(Row(2), "Invalid directory");
  EXPECT_EQ(Run("CD.."), 0);
  // Given just a drive, CD shows that drive's directory and leaves the current drive alone.
  EXPECT_EQ(Run("CD A:"), 0);
  EXPECT_EQ(Row(3), "A:\\");
  EXPECT_EQ(Run("RD C:\\WORK"), 1);
  EXPECT_EQ(Row(4), "Invalid path, not directory,");
  EXPECT_EQ(Row(5), "or directory not empty");
  EXPECT_EQ(Run("RMDIR C:\\NEW"), 0);
  EXPECT_FALSE(Exists("c/NEW"));
  EXPECT_EQ(Run("CD\\WORK"), 0);
  char current[81];
  // Drives count from 1 here, so 3 is C:.
  EXPECT_STREQ(dos::_getdcwd(3, current, 80), "C:\\WORK");
  EXPECT_EQ(Run("MD"), 1);
  EXPECT_EQ(Row(6), "Required parameter missing");
}

TEST_F(Files, TypeShowsTextUpToCtrlZ) {
  // The escape \x1A ends at the n only because n is no hex digit; a word starting with a to f
  // would be drawn into it.
  File("c/NOTE.TXT", "line one\r\nline two\r\n\x1Anever shown");
  EXPECT_EQ(Run("TYPE C:\\NOTE.TXT"), 0);
  EXPECT_EQ(Row(0), "line one");
  EXPECT_EQ(Row(1), "line two");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Run("TYPE C:\\NONE.TXT"), 1);
  EXPECT_EQ(Row(2), "File not found - C:\\NONE.TXT");
  // NOTE.TXT would match, yet TYPE takes the pattern as a plain name.
  EXPECT_EQ(Run("TYPE C:\\*.TXT"), 1);
  EXPECT_EQ(Row(3), "File not found - C:\\*.TXT");
}

TEST_F(Files, BadCommandLinesChangeNothing) {
  // Short enough for a parameter, one too long once the root's backslash joins it.
  const std::string too_long = "C:\\" + std::string(77, 'A');
  // The cases keep only pointers into these strings, so they must outlive the loop.
  const std::string too_long_del = "DEL " + too_long;
  const std::string too_long_dir = "DIR " + too_long;
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"DEL Q:\\*.*", "Invalid drive specification"},
      {"DEL C:\\WORK\\A.TXT /P", "Invalid switch - /P"},
      {"DEL C:\\WORK\\A.TXT C:\\WORK\\B.TXT", "Too many parameters"},
      {"ERASE", "Required parameter missing"},
      {"REN Q:\\A.TXT B.TXT", "Invalid drive specification"},
      {"REN C:\\WORK\\A.TXT B.TXT C.TXT", "Too many parameters"},
      {"REN C:\\WORK\\A.TXT", "Required parameter missing"},
      {"MD Q:\\NEW", "Invalid drive specification"},
      {"MD C:\\NEW C:\\OTHER", "Too many parameters"},
      {"MD C:\\NOWHERE\\NEW", "Unable to create directory"},
      {"RD C:\\WORK\\A.TXT", "Invalid path, not directory,"},
      {"RD /S", "Invalid switch - /S"},
      {"CD Q:\\", "Invalid drive specification"},
      {"TYPE C:\\WORK\\A.TXT /X", "Invalid switch - /X"},
      {"VOL C:\\WORK", "Invalid drive specification"},
      {"VER /R", "Invalid switch - /R"},
      {"MD", "Required parameter missing"},
      {"RD", "Required parameter missing"},
      {"TYPE", "Required parameter missing"},
      {"RD Q:\\WORK", "Invalid drive specification"},
      {"TYPE Q:\\A.TXT", "Invalid drive specification"},
      {"TREE Q:", "Invalid drive specification"},
      {"COPY Q:\\A.TXT C:\\", "Invalid drive specification"},
      {too_long_del.c_str(), "Invalid path"},
      {too_long_dir.c_str(), "Invalid path"},
  };
  commandtest::HostTree before = Tree("c");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    Run("CLS");
    EXPECT_EQ(Run(test.line), 1);
    // Compares the first row alone; the RD message goes on to a second one.
    EXPECT_EQ(Row(0), test.message);
    EXPECT_EQ(Tree("c"), before);
  }
}

TEST_F(Files, AnEmptyDisketteDriveIsAskedForBeforeReadingOrWriting) {
  // Leaves the folder of A: without a diskette folder in it, which is a drive with no disk.
  fs::remove_all(Host("a"));
  Dir("a");
  struct Case {
    const char* line;
    const char* doing;
  };
  const Case cases[] = {
      {"MD A:\\NEW", "writing"},
      {"RD A:\\OLD", "writing"},
      {"DEL A:\\*.TXT", "writing"},
      {"REN A:\\X.TXT Y.TXT", "writing"},
      {"COPY C:\\WORK\\A.TXT A:", "writing"},
      {"TYPE A:\\X.TXT", "reading"},
      {"CD A:\\", "reading"},
      {"DIR A:", "reading"},
      {"TREE A:", "reading"},
      {"COPY A:\\X.TXT C:\\", "reading"},
  };
  // One key, Abort, for each case, so the script grows with the table.
  Start(std::string(std::size(cases), 'a'));
  commandtest::HostTree before = Tree("c");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    Run("CLS");
    EXPECT_EQ(Run(test.line), 1);
    std::string shown = Screen();
    shown.erase(shown.find_last_not_of('\n') + 1);  // the blank rows below
    // The whole screen must match: one question, echoed as a capital A, and nothing from the
    // command after it.
    EXPECT_EQ(shown,
              std::string("\nNot ready error ") + test.doing + " drive A\nAbort, Retry, Fail?A");
    EXPECT_EQ(Tree("c"), before);
  }
}

TEST_F(Files, VolAndVer) {
  EXPECT_EQ(Run("VOL A:"), 0);
  // VOL and VER each print a blank row first, hence rows 1 and 4; the label is the name of the
  // diskette's host folder.
  EXPECT_EQ(Row(1), " Volume in drive A is DISK1");
  EXPECT_EQ(Run("VOL Q:"), 1);
  EXPECT_EQ(Row(2), "Invalid drive specification");
  EXPECT_EQ(Run("VER"), 0);
  EXPECT_EQ(Row(4), "DOS Version 3.30");
}

}  // namespace

/*
 * Runs XCOPY command lines in the test shell and checks the exit status, the messages on the
 * screen and the files that result in the host directories behind the drives. A test lays out its
 * source files first and, where the command will ask something, hands the answering keys to Start
 * before the run. Bad input and a full diskette are also checked for what they must leave
 * untouched.
 */
#include "command_test_support.h"

namespace {

using commandtest::CommandTest;
namespace fs = std::filesystem;

class Xcopy : public CommandTest {
 protected:
  // WORK: a file, a sub-directory with a file, one deeper, and an empty one.
  void MakeWork() {
    File("c/WORK/A.TXT", "alpha");
    File("c/WORK/SUB/B.TXT", "bravo bytes");
    // SUB2 has no file of its own, only a directory, so a copy with subdirectories must make a
    // level for which it copied nothing.
    File("c/WORK/SUB2/DEEP/C.DAT", std::string(3000, 'c'));
    Dir("c/WORK/EMPTY");
    // DOS keeps time stamps to two seconds.
    Stamp("c/WORK/A.TXT", "2001-12-31 23:58:58");
    Stamp("c/WORK/SUB/B.TXT", "1991-03-14 09:26:54");
    // The earliest date a DOS time stamp can hold.
    Stamp("c/WORK/SUB2/DEEP/C.DAT", "1980-01-01 00:00:00");
  }
};

TEST_F(Xcopy, CopiesTreesWithSubdirectoriesAndWithEmptyOnes) {
  struct Case {
    const char* line;
    bool empty_made;
  };
  // /S leaves EMPTY out and /E makes it. The third line must act like the second despite lower
  // case, a wildcard and switches run together.
  const Case cases[] = {{"XCOPY C:\\WORK C:\\SAVE\\ /S", false},
                        {"XCOPY C:\\WORK C:\\SAVE\\ /E", true},
                        {"xcopy c:\\work\\*.* c:\\save\\ /s/e/v", true}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    // Calling these by hand gives each case a fresh machine within one test; otherwise SAVE from
    // the case before would still be there. The framework's own TearDown then matches the last
    // SetUp.
    TearDown();
    SetUp();
    MakeWork();
    ASSERT_EQ(Run(test.line), 0);
    commandtest::HostTree source = Tree("c/WORK");
    commandtest::HostTree copy = Tree("c/SAVE");
    // The expected tree is the source itself, less what the switch leaves out, so a stray extra
    // entry in the copy fails as well as a lacking one.
    if (!test.empty_made) {
      source.erase("EMPTY");
    }
    // Every byte and time stamp; the copies get the archive bit.
    for (auto& [path, entry] : source) {
      if (!entry.directory) {
        entry.attributes = 0x20;
      }
    }
    EXPECT_EQ(copy, source);
    EXPECT_NE(Screen().find("Reading source file(s)...\n"), std::string::npos);
    EXPECT_NE(Screen().find("C:\\WORK\\SUB2\\DEEP\\C.DAT\n"), std::string::npos);
    EXPECT_NE(Screen().find("        3 File(s) copied"), std::string::npos);
  }
}

TEST_F(Xcopy, WithoutSubdirectoriesCopiesOneLevelOntoADiskette) {
  MakeWork();
  ASSERT_EQ(Run("XCOPY C:\\WORK\\*.TXT A:"), 0);
  // The files on the diskette in A: lie below a/DISK1 on the host, not in a itself.
  EXPECT_EQ(Read("a/DISK1/A.TXT"), "alpha");
  EXPECT_FALSE(Exists("a/DISK1/SUB"));
  EXPECT_NE(Screen().find("        1 File(s) copied"), std::string::npos);
}

TEST_F(Xcopy, AsksWhetherAMissingTargetIsAFileOrADirectory) {
  struct Case {
    const char* keys;
    const char* made;
  };
  // With f the copy itself is named NEW; with D a directory NEW is made and the file keeps its
  // name inside it.
  const Case cases[] = {{"f", "c/NEW"}, {"D", "c/NEW/A.TXT"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.keys);
    TearDown();
    SetUp();
    MakeWork();
    Start(std::string("x") + test.keys);  // a key that answers nothing first
    ASSERT_EQ(Run("XCOPY C:\\WORK\\A.TXT C:\\NEW"), 0);
    EXPECT_EQ(Row(0), "Does C:\\NEW specify a file name");
    EXPECT_EQ(Row(1), "or directory name on the target");
    // The row ends in the accepted key, in upper case, right behind the question mark, so the x
    // typed first must leave no trace.
    EXPECT_EQ(Row(2),
              std::string("(F = file, D = directory)?") + (test.keys[0] == 'f' ? "F" : "D"));
    EXPECT_EQ(Read(test.made), "alpha");
  }
}

TEST_F(Xcopy, AsksForEachFileWithP) {
  MakeWork();
  // One key for each of the three files that /S finds: A.TXT is copied, B.TXT and C.DAT are passed
  // over.
  Start("ynn");
  ASSERT_EQ(Run("XCOPY C:\\WORK\\*.* C:\\SAVE\\ /S /P"), 0);
  EXPECT_NE(Screen().find("C:\\WORK\\A.TXT (Y/N)?Y"), std::string::npos);
  EXPECT_NE(Screen().find("C:\\WORK\\SUB\\B.TXT (Y/N)?N"), std::string::npos);
  EXPECT_TRUE(Exists("c/SAVE/A.TXT"));
  EXPECT_FALSE(Exists("c/SAVE/SUB/B.TXT"));
}

// A file that does not fit is reported and leaves nothing half-written,
// nor loses the target it would have replaced.
TEST_F(Xcopy, AFullDisketteStopsAtTheFileThatDoesNotFit) {
  File("c/BIG/A1.TXT", std::string(1000, '1'));
  File("c/BIG/B2.BIN", std::string(300000, '2'));
  // As small as A1.TXT, which is copied, so its absence from the diskette shows that the run
  // stopped at B2.BIN and did not go on with files that fit.
  File("c/BIG/C3.TXT", std::string(1000, '3'));
  File("a/DISK1/B2.BIN", "the old one");
  File("a/DISK1/FILLER", std::string(100000, 'f'));
  ASSERT_EQ(Run("XCOPY C:\\BIG A:\\"), 4);
  EXPECT_NE(Screen().find("Insufficient disk space - A:\\B2.BIN"), std::string::npos);
  EXPECT_NE(Screen().find("        1 File(s) copied"), std::string::npos);
  EXPECT_EQ(Read("a/DISK1/A1.TXT"), std::string(1000, '1'));
  // The old file can survive only if it is not given up before the new one is known to fit.
  EXPECT_EQ(Read("a/DISK1/B2.BIN"), "the old one");
  EXPECT_FALSE(Exists("a/DISK1/C3.TXT"));
}

TEST_F(Xcopy, BadInputChangesNothing) {
  struct Case {
    const char* line;
    int status;
    const char* message;
  };
  // A pattern that matches no file ends with status 1, the other errors with 4. The cyclic case
  // has its target inside the tree being copied.
  const Case cases[] = {
      {"XCOPY C:\\WORK\\*.XYZ C:\\SAVE\\", 1, "File not found - *.XYZ"},
      {"XCOPY Q:\\WORK C:\\SAVE\\", 4, "Invalid drive specification"},
      {"XCOPY C:\\WORK C:\\SAVE\\ /X", 4, "Invalid switch - /X"},
      {"XCOPY C:\\WORK C:\\SAVE\\ C:\\MORE", 4, "Too many parameters"},
      {"XCOPY", 4, "Required parameter missing"},
      {"XCOPY C:\\NOWHERE\\*.* C:\\SAVE\\", 4, "Invalid path"},
      {"XCOPY C:\\WORK C:\\WORK\\SUB\\ /S", 4, "Cannot perform a cyclic copy"},
      {"XCOPY C:\\WORK\\A.TXT C:\\WORK\\", 4, "File cannot be copied onto itself"},
  };
  MakeWork();
  // Taken once for all cases. As each must leave the drive equal to it, the files need not be made
  // again, and a SAVE directory created before the error was found would show.
  commandtest::HostTree before = Tree("c");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    EXPECT_EQ(Run(test.line), test.status);
    EXPECT_NE(Screen().find(test.message), std::string::npos) << Screen();
    EXPECT_EQ(Tree("c"), before);
    // Without this, a message left by one case could satisfy the search of the next.
    Run("CLS");
  }
}

TEST_F(Xcopy, AnEmptyDisketteDriveAsksAndGivesUp) {
  MakeWork();
  // Removing the directory takes the diskette with it; the empty one made afterwards leaves a
  // drive with nothing in it.
  fs::remove_all(Host("a"));
  Dir("a");
  // The answer to the Abort, Retry, Fail question; the screen shows it in upper case.
  Start("a");
  EXPECT_EQ(Run("XCOPY C:\\WORK A:\\"), 4);
  EXPECT_NE(Screen().find("Not ready error writing drive A\nAbort, Retry, Fail?A"),
            std::string::npos)
      << Screen();
}

}  // namespace

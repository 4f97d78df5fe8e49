/*
 * Checks what DIR prints and returns, on a small diskette in A: and on a directory of 30 files on
 * C:. Cases that compare rows by number count from the top of a clear screen, so a table of cases
 * runs CLS before each line. The pause cases differ in their key script, which decides whether the
 * listing runs out of keys, goes on or stops.
 */
#include "command_test_support.h"

namespace {

using commandtest::CommandTest;

class Dir : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    File("a/DISK1/NOTES.TXT", std::string(1234, 'n'));
    File("a/DISK1/DATA.BIN", "");
    File("a/DISK1/.HIDDEN", "not shown");
    // Inside this class the plain name Dir means the class itself, hence the qualified call.
    CommandTest::Dir("a/DISK1/SUB");
    // Stamped after the files are written, since writing sets the time anew.
    Stamp("a/DISK1/NOTES.TXT", "1991-03-14 09:26:54");
    Stamp("a/DISK1/DATA.BIN", "2001-12-31 23:58:58");
  }
};

TEST_F(Dir, ListsEntriesWithLabelSizesTimesAndFreeBytes) {
  ASSERT_EQ(Run("DIR A:\\"), 0);
  EXPECT_EQ(Row(0), "");
  EXPECT_EQ(Row(1), " Volume in drive A is DISK1");
  EXPECT_EQ(Row(2), " Directory of  A:\\");
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(4), "DATA     BIN        0  12-31-01  11:58p");
  EXPECT_EQ(Row(5), "NOTES    TXT     1234   3-14-91   9:26a");
  // SUB gets no stamp, so the row is compared only up to its date.
  EXPECT_EQ(Row(6).substr(0, 23), "SUB          <DIR>     ");
  // 354 clusters of 1 KB, less two for NOTES.TXT and one each for SUB and
  // the hidden file.
  EXPECT_EQ(Row(7), "        3 File(s)    358400 bytes free");
}

TEST_F(Dir, NamesAndPatternsPickTheEntries) {
  struct Case {
    const char* line;
    int status;
    const char* first_entry;
    const char* last_row;
  };
  // A missing name or extension matches any: both NOTES and .TXT find NOTES.TXT. The last row is
  // searched for, as its place depends on the number of entries and on /W.
  const Case cases[] = {
      {"DIR A:\\ /W", 0, "DATA     BIN    NOTES    TXT    SUB",
       "        3 File(s)    358400 bytes free"},
      {"DIR A:NOTES", 0, "NOTES    TXT     1234   3-14-91   9:26a",
       "        1 File(s)    358400 bytes free"},
      {"DIR A:\\*.BIN", 0, "DATA     BIN        0  12-31-01  11:58p",
       "        1 File(s)    358400 bytes free"},
      {"DIR A:.TXT", 0, "NOTES    TXT     1234   3-14-91   9:26a",
       "        1 File(s)    358400 bytes free"},
      {"DIR A:\\*.XYZ", 1, "File not found", "File not found"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    Run("CLS");
    EXPECT_EQ(Run(test.line), test.status);
    EXPECT_EQ(Row(4), test.first_entry);
    EXPECT_NE(Screen().find(test.last_row), std::string::npos);
  }
}

TEST_F(Dir, PausesEveryScreenWithP) {
  // Thirty entries are more than the 25 rows of the screen hold.
  for (int i = 0; i < 30; ++i) {
    File("c/MANY/F" + std::to_string(i) + ".TXT", "x");
  }
  // The pause waits for a key: without one the script runs out.
  EXPECT_EQ(Run("DIR C:\\MANY /P"), 3);
  EXPECT_NE(Screen().find("Strike a key when ready . . ."), std::string::npos);
}

TEST_F(Dir, PausesAndGoesOnAfterAKey) {
  for (int i = 0; i < 30; ++i) {
    File("c/MANY/F" + std::to_string(i) + ".TXT", "x");
  }
  Start("x");
  EXPECT_EQ(Run("DIR C:\\MANY /P"), 0);
  EXPECT_NE(Screen().find("File(s)"), std::string::npos);
}

TEST_F(Dir, CtrlCAtThePauseStopsTheListing) {
  for (int i = 0; i < 30; ++i) {
    File("c/MANY/F" + std::to_string(i) + ".TXT", "x");
  }
  // The break answers the pause, so the closing line with the file count must not appear.
  Start("{CTRL-C}");
  EXPECT_EQ(Run("DIR C:\\MANY /P"), 1);
  EXPECT_NE(Screen().find("Strike a key when ready . . .\n^C"), std::string::npos) << Screen();
  EXPECT_EQ(Screen().find("File(s)"), std::string::npos);
}

TEST_F(Dir, BadInput) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {{"DIR Q:", "Invalid drive specification"},
                        {"DIR /X", "Invalid switch - /X"},
                        {"DIR A: C:", "Too many parameters"},
                        {"DIR C:\\NOWHERE\\*.*", "File not found"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    // Clears away the previous message, which the search below could otherwise find.
    Run("CLS");
    EXPECT_EQ(Run(test.line), 1);
    EXPECT_NE(Screen().find(test.message), std::string::npos) << Screen();
  }
}

}  // namespace

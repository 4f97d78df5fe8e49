// The directory listing and the copy selection list.
// clang-format off
#include "platform/dos.h"
// clang-format on

#include <gtest/gtest.h>
#include <stdlib.h>
#include <utime.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "func/list/list.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"
#include "tests/support/test_machine.h"

namespace {

// For an all-blank string the search gives npos, and npos + 1 wraps to 0, so the result is empty.
std::string Trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// Use starts the machine and sets the globals the list code reads, then List fills the file
// arrays. Tests read the final screen with Row and the pictures that {DUMP} saved in mid-run with
// Dump.
class ListScreenTest : public test::MachineTest {
 protected:
  // Call this before List, and again for a second run with other keys. mosyn must be 'Y' for the
  // scripted clicks to be seen.
  void Use(const char* keys) {
    Start(keys);
    mosyn[0] = 'Y';
    env_page = 22;
    env_page_num = 0;
    rw = 17;
    cl = 4;
    cluster_size = 2048;
    to_copy_bytes = 0;
    from_copy_bytes = 0;
    std::strcpy(dos_func_code, "4");
    std::strcpy(dos_func_code_sav, "2");
    // emplace destroys an earlier tree first, so a second Use in one test starts with a fresh dump
    // directory.
    dumps_ = dumps_tree_.emplace("kvfunc").path();
    setenv("KV_SCREEN_DUMP", dumps_.c_str(), 1);
  }

  void TearDown() override {
    unsetenv("KV_SCREEN_DUMP");
    dumps_tree_.reset();
    test::MachineTest::TearDown();
  }

  // A file list of terminated entries with their sizes, the rest blank.
  static void List(const std::vector<std::pair<std::string, std::uint64_t>>& files) {
    for (short i = 0; i < 300; i++) {
      StrBlank(showarr[i], 1, 50);
      StrBlank(showsize[i], 1, 8);
      showbytes[i] = 0;
      showtail[i][0] = '\0';
    }
    for (size_t i = 0; i < files.size(); i++) {
      std::strcpy(showarr[i], files[i].first.c_str());
      showbytes[i] = files[i].second;
      SizeText(showsize[i], files[i].second);
    }
    // show_num is the index of the last entry, not a count: 12 files give 11 and an empty list
    // gives -1.
    show_num = static_cast<short>(files.size()) - 1;
  }

  static std::vector<std::pair<std::string, std::uint64_t>> Files(int count) {
    std::vector<std::pair<std::string, std::uint64_t>> files;
    for (int i = 0; i < count; i++) {
      // Entry i has the size 100 * (i + 1), so 12 files run from 100 to 1200 bytes and stay below
      // one cluster.
      files.push_back(
          {"C:\\DIR\\" + std::string(1, static_cast<char>('A' + i)) + "FILE.TXT", 100u * (i + 1)});
    }
    return files;
  }

  // The text rows of a numbered dump.
  std::vector<std::string> Dump(int number) const {
    char name[8];
    // "/01.txt" and its terminator fill the 8 bytes exactly, so a number above 99 would be cut
    // short.
    std::snprintf(name, sizeof name, "/%02d.txt", number);
    std::ifstream in(dumps_ + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // What a dump shows on the list rows in one column of 13 characters.
  std::vector<std::string> DumpNames(int number) const {
    std::vector<std::string> lines = Dump(number);
    std::vector<std::string> names;
    // Screen positions count from 1 and the strings from 0: row 17 is lines[16] and offset 3 is
    // column 4. Blank rows are dropped, so a short page gives a short vector.
    for (int r = 17; r <= 27 && r <= static_cast<int>(lines.size()); r++) {
      const std::string name = Trimmed(lines[r - 1].substr(3, 13));
      if (!name.empty()) names.push_back(name);
    }
    return names;
  }

  static std::vector<std::string> Names(const std::string& letters) {
    std::vector<std::string> names;
    for (char c : letters) names.push_back(std::string(1, c) + "FILE.TXT");
    return names;
  }

  static std::vector<std::string> Entries() {
    std::vector<std::string> entries;
    for (int i = 0; i <= show_num; i++) entries.push_back(showarr[i]);
    return entries;
  }

  std::optional<kvtest::TempTree> dumps_tree_;
  std::string dumps_;
};

TEST_F(ListScreenTest, ListingLinesNameSizeAndTimeStamp) {
  Use(nullptr);
  // The expected stamp is local time, so the zone is pinned: 632399400 is 10:30:00 on 15 January
  // 1990 in UTC.
  setenv("TZ", "UTC", 1);
  tzset();
  test::WriteFile(drive_c_ + "/REPORT.TXT", std::string(1234, 'x'));
  test::WriteFile(drive_c_ + "/EMPTY.DAT", "");
  const utimbuf stamp = {632399400, 632399400};
  ASSERT_EQ(utime((drive_c_ + "/REPORT.TXT").c_str(), &stamp), 0);
  List({{"C:\\REPORT.TXT", 1234}, {"C:\\EMPTY.DAT", 0}, {"C:\\GONE.TXT", 7}});
  StrBlank(showarr[3], 1, 50);
  SizeText(showsize[3], 99);  // an overflow total behind the named files
  show_num = 3;
  dir_switch = 3;
  from_copy_bytes = 6144;
  ShowDir();
  // Taking 51 characters by length checks the padding and terminator too: 13 columns of name, the
  // size right-aligned in 8, two blanks, 24 of time stamp, three blanks, then the NUL.
  EXPECT_EQ(std::string(showarr[0], 51),
            "REPORT.TXT       1234  Mon Jan 15 10:30:00 1990   " + std::string(1, '\0'));
  EXPECT_EQ(std::string(showarr[1], 23), "EMPTY.DAT" + std::string(14, ' '))
      << "a zero size shows blank";
  EXPECT_EQ(Trimmed(showarr[2]), "GONE.TXT            7") << "no status, no stamp";
  EXPECT_EQ(Trimmed(showarr[3]), std::string(19, ' ') + "99");
  EXPECT_STREQ(dir_path, "") << "the last entry had no directory part";
  EXPECT_EQ(Row(15, 76, 3), "  4");
  EXPECT_EQ(Row(29, 61, 14), "Size      6144");
  EXPECT_EQ(Row(17, 4, 20), "REPORT.TXT       123");
  EXPECT_EQ(dir_switch, 1);
  EXPECT_EQ(Row(13, 13, 53), std::string(53, ' '));
  unsetenv("TZ");
  tzset();
}

TEST_F(ListScreenTest, DirectoryEntriesAreShownAsTheyAre) {
  Use(nullptr);
  List({{"C:\\", 0}, {"C:\\DOS", 0}});
  std::strcpy(dos_func_code, "9");
  // dir_path and the painted "old" are markers that must survive: function 9 keeps full paths in
  // the entries, and a nonzero to_copy_bytes suppresses the Size field.
  std::strcpy(dir_path, "C:\\KEEP");
  dir_switch = 3;
  to_copy_bytes = 4096;
  Paint(29, 61, "old");
  ShowDir();
  EXPECT_STREQ(showarr[1], "C:\\DOS");
  EXPECT_STREQ(dir_path, "C:\\KEEP");
  EXPECT_EQ(Row(29, 61, 3), "old") << "no Size once a to drive is known";
  EXPECT_EQ(Row(18, 4, 6), "C:\\DOS");
}

TEST_F(ListScreenTest, NoFilesFound) {
  Use(nullptr);
  List({});
  // With dir_switch 3 the call returns without a scripted key, leaves the message up and sets the
  // switch to 1. The second half starts from 1, where ESC ends the screen with 0.
  dir_switch = 3;
  ShowDir();
  EXPECT_EQ(Row(22, 18, 45), "There Were No Files Found ! - ESC To Continue");
  EXPECT_EQ(Colour(22, 18), hwin);
  EXPECT_EQ(dir_switch, 1);

  Use("{ESC}");
  List({});
  dir_switch = 1;
  ShowDir();
  EXPECT_EQ(dir_switch, 0);
}

TEST_F(ListScreenTest, PagesTheListingByKeysAndMouse) {
  Use("{DUMP}{PGDN}{DUMP}{PGDN}{DUMP}{PGUP}{DUMP}Q{DUMP}I{DUMP}f{DUMP}{CLICK 20 5}{DUMP}"
      "{CLICK 14 5}{DUMP}{BOTH 20 5}");
  std::vector<std::pair<std::string, std::uint64_t>> files = Files(12);
  for (auto& f : files) f.first = "C:\\" + f.first.substr(7);
  List(files);
  dir_switch = 1;
  ShowDir();
  EXPECT_EQ(DumpNames(1), Names("ABCDEFGHIJK"));
  EXPECT_EQ(Dump(1)[12].substr(26, 27), "PgUp , PgDn , or ESC To End");
  EXPECT_EQ(DumpNames(2), Names("L"));
  EXPECT_EQ(DumpNames(3), Names("ABCDEFGHIJK")) << "past the end starts over";
  EXPECT_EQ(DumpNames(4), Names("BCDEFGHIJKL")) << "back from the first page";
  EXPECT_EQ(DumpNames(5), Names("ABCDEFGHIJK")) << "Q pages on";
  EXPECT_EQ(DumpNames(6), Names("BCDEFGHIJKL")) << "I pages back";
  EXPECT_EQ(DumpNames(7), Names("FGHIJKL")) << "f starts at the first name from F on";
  EXPECT_EQ(DumpNames(8), Names("FGHIJKL")) << "a click on the list does nothing";
  EXPECT_EQ(DumpNames(9), Names("BCDEFGHIJKL")) << "a click above pages back";
  EXPECT_EQ(dir_switch, 0);
  EXPECT_EQ(Row(13, 13, 53), std::string(53, ' '));
  EXPECT_EQ(Row(17, 4, 13), std::string(13, ' ')) << "the list box is left empty";
}

TEST_F(ListScreenTest, FilePageStepsByTheSwitch) {
  Use(nullptr);
  List(Files(26));
  dir_switch = 0;
  // 300 lies past the 26 entries, so the first page comes up. Two columns of 11 rows make a page
  // of 22: entry 11, L, heads the second column, and the next page runs from W on row 17 to Z on
  // row 20.
  env_page_num = 300;
  env_down = 0;
  FilePage(17, 27, 4, 40, 38);
  EXPECT_EQ(env_page_num, 0);
  EXPECT_EQ(Row(17, 40, 14), "C:\\DIR\\LFILE.T");
  FilePage(17, 27, 4, 40, 38);
  EXPECT_EQ(env_page_num, 22);
  EXPECT_EQ(Row(20, 4, 14), "C:\\DIR\\ZFILE.T");
  EXPECT_EQ(Row(21, 4, 14), std::string(14, ' '));
  env_down = -1;
  FilePage(17, 27, 4, 40, 38);
  EXPECT_EQ(env_page_num, 0);
  dir_switch = 1;
  FilePage(17, 27, 4, 0, 50);
  EXPECT_EQ(env_page_num, 11);
}

struct SelectCase {
  const char* name;
  const char* keys;
  const char* kept;  // letters of the files left, "*" for the whole list
  short rw, page_num;
};

class CopySelectTest : public ListScreenTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(CopySelectTest, MarksAndKeeps) {
  const SelectCase& c = GetParam();
  Use(c.keys);
  List(Files(12));
  bytes_to_copy = bytes_copy_save = 777;
  dir_bytes = 12 * 2048;
  env_page_num = 0;
  std::strcpy(dos_func_code, "9");
  dir_switch = 3;
  ShowDir();  // the list on the screen as parameter entry shows it first
  rw = 17;
  cl = 4;
  ShowCopySelect(17, 27, 4, 0, 50, &env_page_num, &rw, &cl);
  EXPECT_EQ(ilen, 0);
  if (std::string(c.kept) == "*") {
    EXPECT_EQ(show_num, 11);
    EXPECT_EQ(bytes_to_copy, 777u);
    // Keeping the whole list moves the directory total to the to-copy column: 12 * 2048 = 24576 is
    // shown at column 66 and dir_bytes drops to 0.
    EXPECT_EQ(dir_bytes, 0u);
    EXPECT_EQ(Row(29, 52, 8), "      12");
    EXPECT_EQ(Row(29, 66, 8), "   24576");
  } else {
    std::vector<std::string> kept;
    std::uint32_t room = 0;
    for (char letter : std::string(c.kept)) {
      kept.push_back("C:\\DIR\\" + std::string(1, letter) + "FILE.TXT");
      room += 2048;  // each of these sizes is below one cluster
    }
    EXPECT_EQ(Entries(), kept);
    EXPECT_EQ(bytes_to_copy, room);
    EXPECT_EQ(bytes_copy_save, room);
    EXPECT_EQ(Trimmed(showarr[show_num + 1]), "");
  }
  EXPECT_EQ(rw, c.rw);
  EXPECT_EQ(env_page_num, c.page_num);
  EXPECT_EQ(Row(13, 13, 53), std::string(53, ' '));
}

// The cursor starts on row 17, and a mark or a successful unmark steps down one. ThirdAndSeventh
// goes to 19, marks C, steps to 20, goes down to 23, marks G and ends on 24. Marking K on row 27
// turns the page to 11, and marking L, the last entry, returns to page 0. P, H and < equal the
// scan codes of Down, Up and F2. The text of C covers columns 4 to 19, so a click in column 20
// misses it.
const SelectCase kSelectCases[] = {
    {"EscKeepsAll", "{ESC}", "*", 17, 0},
    {"BothButtonsKeepAll", "{BOTH 20 5}", "*", 17, 0},
    {"MarkThenUnmarkKeepsAll", "{ENTER}{UP}{F2}{ESC}", "*", 18, 0},
    {"ThirdAndSeventh", "{DOWN}{DOWN}{ENTER}{DOWN}{DOWN}{DOWN}{ENTER}{ESC}", "CG", 24, 0},
    {"MarkingTwiceCountsOnce", "{ENTER}{UP}{ENTER}{ESC}", "A", 18, 0},
    {"F2OnAnUnmarkedEntryDoesNotMove", "{F2}{ENTER}{ESC}", "A", 18, 0},
    {"LessThanActsAsF2", "{ENTER}{UP}<{ESC}", "*", 18, 0},
    {"LettersMove", "PPH{ENTER}{ESC}", "B", 19, 0},
    {"MarkOnTheLastRowGoesToTheNextPage",
     "{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{ENTER}{ESC}", "K", 17, 11},
    {"PgDnThenMark", "{PGDN}{ENTER}{ESC}", "L", 17, 0},
    {"LetterJump", "e{ENTER}{ESC}", "E", 18, 4},
    {"LeftClickMarks", "{CLICK 19 10}{ESC}", "C", 20, 0},
    {"RightClickUnmarks", "{CLICK 19 10}{RCLICK 19 10}{ESC}", "*", 20, 0},
    {"ClickRightOfTheTextIsIgnored", "{CLICK 19 20}{ESC}", "*", 17, 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, CopySelectTest, ::testing::ValuesIn(kSelectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListScreenTest, SelectionTotalsOnRow29) {
  Use("{DUMP}{ENTER}{DUMP}{ENTER}{DUMP}{ESC}");
  List({{"C:\\EXACT.DAT", 2048}, {"C:\\EMPTY.DAT", 0}, {"C:\\OTHER.DAT", 1}});
  dir_bytes = 4096;
  ShowCopySelect(17, 27, 4, 0, 50, &env_page_num, &rw, &cl);
  const std::vector<std::string> before = Dump(1);
  EXPECT_EQ(before[28].substr(3, 61),
            "Files        3 Size     4096      To Copy Files          Size");
  EXPECT_EQ(before[12].substr(14, 51), "ESC All-Enter To Select-F2 Unmark-Up/Down-PgUp/PgDn");
  EXPECT_EQ(Dump(2)[28].substr(51, 8), "       1");
  EXPECT_EQ(Dump(2)[28].substr(65, 8), "    2048") << "an exact cluster while marking";
  EXPECT_EQ(Dump(2)[16].substr(3, 16), "C:\\EXACT.DAT ***");
  EXPECT_EQ(Dump(3)[28].substr(65, 8), "    4096") << "an empty file takes a cluster";
  // After the selection a copy counts one cluster more than whole clusters.
  EXPECT_EQ(bytes_to_copy, 4096u + 2048u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C:\\EXACT.DAT", "C:\\EMPTY.DAT"}));
}

TEST_F(ListScreenTest, NoTotalsForOtherFunctions) {
  Use("{ENTER}{ESC}");
  // The totals go with the saved code "2" that Use sets. With "4" row 29 stays blank, yet the mark
  // still cuts the list to one entry.
  std::strcpy(dos_func_code_sav, "4");
  List(Files(3));
  ShowCopySelect(17, 27, 4, 0, 50, &env_page_num, &rw, &cl);
  EXPECT_EQ(Row(29, 4, 73), std::string(73, ' '));
  EXPECT_EQ(show_num, 0);
}

TEST_F(ListScreenTest, LongEntriesKeepTheirNamesThroughAMark) {
  const std::string dir = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\";  // 39
  const std::vector<std::string> names = {dir + "ABCDEFG.TXT",             // 50
                                          dir + "ABCDEF.TXT",              // 49
                                          dir + "ABC.TXT",                 // 46
                                          dir + "A.TXT"};                  // 44
  // The mark " ***" needs four of the 50 columns, so a 46-character entry just fits, while the
  // 50-character one has its last four, ".TXT", covered. Four UPs return to the first entry, where
  // F2 must bring those characters back.
  Use("{ENTER}{ENTER}{ENTER}{ENTER}{DUMP}{UP}{UP}{UP}{UP}{F2}{DUMP}{ESC}");
  List({{names[0], 1}, {names[1], 1}, {names[2], 1}, {names[3], 1}});
  std::memset(showarr[4], 'Z', 51);  // a neighbour nothing may write into
  showarr[4][50] = '\0';
  show_num = 3;
  ShowCopySelect(17, 27, 4, 0, 50, &env_page_num, &rw, &cl);
  EXPECT_EQ(Dump(1)[16].substr(3, 50), dir + "ABCDEFG ***");
  EXPECT_EQ(Dump(1)[19].substr(3, 50), dir + "A.TXT ***  ");
  EXPECT_EQ(Dump(2)[16].substr(3, 50), dir + "ABCDEFG.TXT") << "the name comes back";
  EXPECT_EQ(Entries(), (std::vector<std::string>{names[1], names[2], names[3]}));
  EXPECT_EQ(std::string(showarr[3], 50), std::string(50, ' '));
}

TEST_F(ListScreenTest, FileActSizeRoundsUpToAtLeastACluster) {
  Use(nullptr);
  struct Case {
    const char* text;
    std::uint32_t room;
  };
  const Case cases[] = {{"        ", 2048}, {"       1", 2048},       {"    2048", 2048},
                        {"    2049", 4096}, {"  97657K", 100001792u}, {"4194304K", 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    // Starting at 5 shows that the result replaces the total rather than adding to it. 97657K is
    // 100000768 bytes, or 48828.5 clusters, rounded up to 48829; 4194304K is 2^32 and is held at
    // the largest 32-bit value.
    std::uint32_t total = 5;
    FileActSize(c.text, &total);
    EXPECT_EQ(total, c.room) << c.text;
  }
}

}  // namespace

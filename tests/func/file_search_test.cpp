// clang-format off
#include "platform/dos.h"
// clang-format on

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "func/list/list.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"
#include "tests/support/test_machine.h"

namespace {

// Checks the file search end to end: files are made on the host directory that stands for drive
// C:, the search runs, and the global result list is compared. The fixture's Search sets up the
// shared state, scans the tree and calls FuncFile; Names then turns showarr and show_num back into
// plain strings. Sizes, running totals and the drawn page are read from globals and the screen, so
// they must be checked before the next search. The last three tests call the size and attribute
// helpers directly, without the fixture.
std::string Trimmed(const char* text, size_t width) {
  std::string s(text, strnlen(text, width));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

class FileSearchTest : public test::MachineTest {
 protected:
  void SetUp() override {
    Start();
    SetDosEnv();
    cluster_size = 2048;
    env_page = 22;
  }

  // The part before the last slash is created first, so tests can name nested files without making
  // their directories. The one-byte default still takes a whole cluster.
  void File(const std::string& relative, size_t size = 1) {
    const std::string path = drive_c_ + "/" + relative;
    test::MakeDirs(path.substr(0, path.rfind('/')));
    test::WriteFile(path, std::string(size, 'x'));
  }

  // Extends an empty file with truncate, so sizes of many megabytes or gigabytes need no data
  // written.
  void Sparse(const std::string& relative, long long size) {
    File(relative, 0);
    ASSERT_EQ(truncate((drive_c_ + "/" + relative).c_str(), size), 0);
  }

  // Scans the tree, then searches the directory for the name.
  void Search(const char* directory, const char* name, short sub_dirs) {
    // The cluster size is carried across Reset_Drive, so the room expected by the tests is worked
    // out with the fixture's 2048 whatever the drive scan leaves there.
    const short cluster = static_cast<short>(cluster_size);
    Reset_Drive(3);
    cluster_size = static_cast<std::uint32_t>(cluster);
    std::strcpy(dir_path, directory);
    // The switch is the inverse of the argument: 0 takes in the subdirectories, 1 stays in the
    // named directory.
    type_switch = sub_dirs ? 0 : 1;
    dir_bytes = 0;
    char field[52];
    StrBlank(field, 1, 50);
    // The name goes in without its terminator, which keeps the blanks behind it as padding of the
    // 50-character field.
    std::memcpy(field, name, std::strlen(name));
    FuncFile(field);
  }

  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    // After a search show_num is the last index, not a count, so -1 gives an empty list. The bound
    // of 299 keeps out slot 299, which holds the overflow totals instead of a file.
    for (int i = 0; i <= show_num && i < 299; i++) names.push_back(Trimmed(showarr[i], 50));
    return names;
  }
};

TEST_F(FileSearchTest, TurnsTheNameIntoAPattern) {
  for (const char* f :
       {"ABC", "ABC1.TXT", "ABCDEF.DOC", "ABC.X", "A.B", "AB.BAK", "X.TXT", "README"}) {
    File(f);
  }
  struct Case {
    const char* typed;
    const char* pattern;
    std::vector<std::string> found;
  };
  // A name without a dot gets *.* appended and one ending in a dot gets *, while a name with an
  // extension is used as typed. ABC. therefore finds ABC and ABC.X but not ABC1.TXT.
  const Case cases[] = {
      {"ABC", "ABC*.*", {"C:\\ABC", "C:\\ABC.X", "C:\\ABC1.TXT", "C:\\ABCDEF.DOC"}},
      {"ABC.", "ABC.*", {"C:\\ABC", "C:\\ABC.X"}},
      {"A.B", "A.B", {"C:\\A.B"}},
      {"*.TXT", "*.TXT", {"C:\\ABC1.TXT", "C:\\X.TXT"}},
      {"A.B.C", "A.B.C", {}},
      {"nothing", "nothing*.*", {}},
  };
  for (const Case& c : cases) {
    Search("C:\\", c.typed, 0);
    EXPECT_STREQ(work_str, c.pattern) << c.typed;
    EXPECT_EQ(Names(), c.found) << c.typed;
    EXPECT_EQ(show_num, static_cast<short>(c.found.size()) - 1);
  }
  EXPECT_STREQ(dir_path, "C:\\") << "the caller's path is kept";
  EXPECT_EQ(env_page_num, 0);
}

TEST_F(FileSearchTest, SizesAndTheRoomTheyTake) {
  File("EMPTY.TXT", 0);
  File("ONE.TXT", 1);
  File("FOUR.TXT", 4096);
  File("MORE.TXT", 4097);
  Search("C:\\", "*.*", 0);
  ASSERT_EQ(Names(), (std::vector<std::string>{"C:\\EMPTY.TXT", "C:\\FOUR.TXT", "C:\\MORE.TXT",
                                               "C:\\ONE.TXT"}));
  EXPECT_STREQ(showsize[0], "        ");
  EXPECT_STREQ(showsize[1], "    4096");
  EXPECT_STREQ(showsize[2], "    4097");
  EXPECT_STREQ(showsize[3], "       1");
  // With 2048-byte clusters the empty file takes nothing, 4096 fits two clusters exactly, 4097
  // needs a third (6144) and the single byte fills one.
  EXPECT_EQ(bytes_to_copy, 0u + 4096 + 6144 + 2048);
  EXPECT_EQ(dir_bytes, bytes_to_copy);
}

TEST_F(FileSearchTest, FindsHiddenSystemAndReadOnlyFilesButNoDirectories) {
  File("PLAIN.TXT");
  File(".secret");  // a host dot-file reads hidden
  File("SYSTEM.SYS");
  File("LOCKED.TXT");
  test::MakeDirs(drive_c_ + "/SUBDIR");
  ASSERT_EQ(dos::_dos_setfileattr("C:\\SYSTEM.SYS", dos::_A_SYSTEM), 0u);
  ASSERT_EQ(dos::_dos_setfileattr("C:\\LOCKED.TXT", dos::_A_RDONLY), 0u);
  Search("C:\\", "*.*", 1);
  const std::vector<std::string> names = Names();
  // The fourth name is the hidden dot-file, which is checked by count alone because its DOS
  // spelling is not spelled out here.
  EXPECT_EQ(names.size(), 4u);
  for (const char* expected : {"C:\\PLAIN.TXT", "C:\\SYSTEM.SYS", "C:\\LOCKED.TXT"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
  EXPECT_EQ(std::find(names.begin(), names.end(), "C:\\SUBDIR"), names.end());
}

TEST_F(FileSearchTest, SearchesADirectoryAndWhatLiesBeneathIt) {
  File("DOS/A.COM");
  File("DOS/UTIL/B.COM");
  // DOSX shares its first letters with DOS, so a search that compared bare prefixes would wrongly
  // list C.COM.
  File("DOSX/C.COM");
  File("ROOT.COM");
  Search("C:\\DOS", "*.COM", 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C:\\DOS\\A.COM", "C:\\DOS\\UTIL\\B.COM"}));
  EXPECT_STREQ(new_str, "C:\\DOS\\UTIL") << "the last directory searched, as DOS tells it";
  Search("C:\\DOS", "*.COM", 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C:\\DOS\\A.COM"}));
  Search("C:\\", "*.COM", 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C:\\DOS\\A.COM", "C:\\DOS\\UTIL\\B.COM",
                                               "C:\\DOSX\\C.COM", "C:\\ROOT.COM"}));
  // The tree list is left as the scan made it.
  EXPECT_EQ(std::string(filepath[2], 51), "C:\\DOS" + std::string(44, ' ') + '\0');
}

TEST_F(FileSearchTest, EveryDirectoryOfTheTreeListIsSearched) {
  for (int i = 0; i < 150; i++) test::MakeDirs(drive_c_ + "/D" + std::to_string(100 + i));
  // Files lie in the first and the last of the 150 directories, D100 and D249, so stopping early
  // would lose the second name.
  File("D249/LAST.TXT");
  File("D100/FIRST.TXT");
  Search("C:\\", "*.TXT", 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C:\\D100\\FIRST.TXT", "C:\\D249\\LAST.TXT"}));
}

TEST_F(FileSearchTest, ADirectoryThatCannotBeEnteredYieldsNothing) {
  File("HERE.TXT");
  Search("C:\\GONE", "*.*", 0);
  EXPECT_EQ(show_num, -1);
  EXPECT_EQ(Trimmed(showarr[0], 50), "");
}

TEST_F(FileSearchTest, TheSameNameInTwoDirectoriesAndEqualEntries) {
  File("A/SAME.TXT", 1);
  File("B/SAME.TXT", 2);
  Search("C:\\", "SAME.TXT", 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C:\\A\\SAME.TXT", "C:\\B\\SAME.TXT"}));

  // Two equal entries are both kept, the newer in front.
  show_num = 0;
  file_size = 10;
  EnvArray("C:\\A", "X.TXT", 50, &show_num);
  file_size = 20;
  EnvArray("C:\\A", "X.TXT", 50, &show_num);
  EXPECT_EQ(show_num, 2);
  EXPECT_STREQ(showsize[0], "      20");
  EXPECT_STREQ(showsize[1], "      10");
  EXPECT_EQ(Trimmed(showarr[1], 50), "C:\\A\\X.TXT");
}

TEST_F(FileSearchTest, FilesBeyondThe299thAreOnlyCountedAndSummed) {
  for (int i = 0; i < 299; i++) File("MANY/F" + std::to_string(1000 + i) + ".DAT", 1);
  Sparse("MANY/Z1.DAT", 60000000);
  Sparse("MANY/Z2.DAT", 60000001);
  Search("C:\\MANY", "*.*", 0);
  EXPECT_EQ(show_num, 300);
  EXPECT_EQ(Trimmed(showarr[298], 50), "C:\\MANY\\F1298.DAT");
  EXPECT_EQ(Trimmed(showarr[299], 50), "") << "the overflow slot has no name";
  // The two files past the limit add up to 120000001 bytes, too many for eight digits, so the slot
  // shows kilobytes rounded up: 117187.5 and a little becomes 117188.
  EXPECT_STREQ(showsize[299], " 117188K");
  EXPECT_EQ(showbytes[299], 120000001u);
  // Both large files round up to 29297 clusters of 2048, which is 60000256 bytes each.
  EXPECT_EQ(bytes_to_copy, 299u * 2048 + 2 * 60000256u);
}

TEST_F(FileSearchTest, FilesLargerThanDosCouldHold) {
  Sparse("BIG.DAT", 150000000);
  // 5 GB does not fit 32 bits, so the size is held at 0xFFFFFFFF instead of wrapping round to 1
  // GB.
  Sparse("HUGE.DAT", 5LL * 1024 * 1024 * 1024);
  Search("C:\\", "*.DAT", 0);
  ASSERT_EQ(Names(), (std::vector<std::string>{"C:\\BIG.DAT", "C:\\HUGE.DAT"}));
  EXPECT_STREQ(showsize[0], " 146485K");
  EXPECT_STREQ(showsize[1], " 4194304K" + 1);  // 4 GB less one byte, as DOS saw it
  EXPECT_EQ(showbytes[1], 0xFFFFFFFFu);
  EXPECT_EQ(bytes_to_copy, 0xFFFFFFFFu) << "a total stops at its largest value";
}

TEST_F(FileSearchTest, AFileWhosePathWouldNotFitAnEntryIsLeftOut) {
  const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE";
  // Cut at 50 characters, LONGNAME.TXT would read as the file LO.
  File(deep + "/LONGNAME.TXT");
  // The directory path is 47 characters with its drive, so \LO brings it to exactly 50 and fits,
  // while \LONGNAME.TXT would make 60.
  File(deep + "/LO");
  Search("C:\\", "*.*", 1);
  ASSERT_EQ(show_num, 0);
  EXPECT_EQ(std::string(showarr[0], 51),
            "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\LO" + std::string(1, '\0'));
}

TEST_F(FileSearchTest, ShowsTheFirstPageInTwoColumnsAndClearsTheProgressRow) {
  // A page holds 22 entries, 11 rows in each column: F10 to F20 on the left, F21 to F31 on the
  // right. The remaining eight files are not on it.
  for (int i = 0; i < 30; i++) File("F" + std::to_string(10 + i) + ".TXT");
  Search("C:\\", "*.*", 0);
  EXPECT_EQ(Row(17, 4, 8), "C:\\F10.T");
  EXPECT_EQ(Row(27, 4, 10), "C:\\F20.TXT");
  EXPECT_EQ(Row(17, 40, 10), "C:\\F21.TXT");
  EXPECT_EQ(Row(27, 40, 10), "C:\\F31.TXT");
  EXPECT_EQ(Row(29, 4, 73), std::string(73, ' '));
}

TEST(SizeText, EightPositionsThatReadAsASize) {
  blkchr = ' ';
  struct Case {
    std::uint64_t bytes;
    const char* text;
    std::uint64_t read_back;
  };
  // Up to 99999999 the bytes are shown as they are; beyond that K, then M, is used once the digits
  // no longer fit. Rounding up means 100000000 reads back as 97657K, 768 bytes more than went in.
  const Case cases[] = {
      {0, "        ", 0},
      {1, "       1", 1},
      {99999999, "99999999", 99999999},
      {100000000, "  97657K", 97657ull * 1024},
      {0xFFFFFFFFull, "4194304K", 4194304ull * 1024},
      {10240000000000ull, "9765625M", 9765625ull * 1048576},
  };
  for (const Case& c : cases) {
    char text[9];
    SizeText(text, c.bytes);
    EXPECT_STREQ(text, c.text) << c.bytes;
    EXPECT_EQ(SizeValue(text), c.read_back) << c.bytes;
  }
}

TEST(FileAccumSize, RoundsUpToWholeClusters) {
  cluster_size = 2048;
  struct Case {
    std::uint32_t size, room;
  };
  const Case cases[] = {{0, 0},       {1, 2048},    {2048, 2048},
                        {2049, 4096}, {4096, 4096}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    file_size = c.size;
    // Starting from 100 shows that the room is added to the total, not stored over it. For the
    // largest size both the room and the total stay at 0xFFFFFFFF, since rounding up would wrap to
    // 0.
    std::uint32_t total = 100;
    EXPECT_EQ(FileAccumSize(&total), c.room) << c.size;
    EXPECT_EQ(act_bytes, c.room);
    EXPECT_EQ(total, c.size == 0xFFFFFFFFu ? 0xFFFFFFFFu : 100 + c.room);
  }
}

TEST(DosHexCheck, AcceptsByTheClassInForce) {
  struct Case {
    char cls;
    unsigned char attribute;
    short result;
  };
  // A result of 0 accepts and 1 rejects. The blank class takes ordinary files whatever their
  // read-only, hidden, system and archive bits (0x27), R needs the read-only bit, and X takes 0x00
  // but not 0x01.
  const Case cases[] = {{' ', 0x00, 0}, {' ', 0x27, 0}, {' ', 0x08, 1}, {' ', 0x10, 1},
                        {' ', 0x12, 0}, {'R', 0x01, 0}, {'R', 0x21, 0}, {'R', 0x00, 1},
                        {'X', 0x00, 0}, {'X', 0x01, 1}};
  for (const Case& c : cases) {
    dos_attr_type[0] = c.cls;
    // DosHexCheck follows the class last set up by DosAttrCheck, so this must run after
    // dos_attr_type changes.
    DosAttrCheck(&dos_pos, &dos_start, &dos_end);
    // 9 is neither answer, so a call that left the result unwritten would fail.
    short result = 9;
    DosHexCheck(&result, c.attribute);
    EXPECT_EQ(result, c.result) << c.cls << " " << int(c.attribute);
  }
  // The class is global state; putting the blank one back keeps later tests from running under X.
  dos_attr_type[0] = ' ';
  DosAttrCheck(&dos_pos, &dos_start, &dos_end);
}

}  // namespace

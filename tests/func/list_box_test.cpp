// clang-format off
#include "platform/dos.h"
// clang-format on

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"
#include "tests/support/test_machine.h"

namespace {

// Fills the file list with terminated entries, the rest blank.
void List(const std::vector<std::string>& entries) {
  // All 300 slots are blanked first, so nothing from an earlier, longer list can show up behind
  // the new entries.
  for (short i = 0; i < 300; i++) {
    StrBlank(showarr[i], 1, 50);
    StrBlank(showsize[i], 1, 8);
  }
  for (size_t i = 0; i < entries.size(); i++) std::strcpy(showarr[i], entries[i].c_str());
  // show_num is the index of the last entry, not a count: 25 entries give 24.
  show_num = static_cast<short>(entries.size()) - 1;
}

// The numbers start at 100 to keep each name seven characters long, for up to 900 entries. Drawn
// from column 4, such a name ends at column 10, which the click cases rely on.
std::vector<std::string> Numbered(int count) {
  std::vector<std::string> entries;
  for (int i = 0; i < count; i++) entries.push_back("C:\\D" + std::to_string(100 + i));
  return entries;
}

class ListBoxTest : public test::MachineTest {
 protected:
  void Use(const char* keys, bool mouse = true) {
    Start(keys);
    if (mouse) mosyn[0] = 'Y';
    env_page = 22;
  }

  // The entries shown on rows 17 to 27 of one column, trimmed.
  static std::vector<std::string> Shown(int col = 4, int width = 50) {
    std::vector<std::string> shown;
    for (int r = 17; r <= 27; r++) {
      std::string text = Row(r, col, width);
      // For a blank row the search returns npos, and adding 1 wraps to 0, leaving an empty string.
      // Blank rows are dropped, so the result does not tell where a gap was.
      text = text.substr(0, text.find_last_not_of(' ') + 1);
      if (!text.empty()) shown.push_back(text);
    }
    return shown;
  }

  static std::vector<std::string> Range(int first, int last) {
    std::vector<std::string> entries;
    for (int i = first; i <= last; i++) entries.push_back("C:\\D" + std::to_string(100 + i));
    return entries;
  }

  // The top left corner of the box ShowItem draws around a text cell.
  static int BoxCorner(int row, int col) { return Pixel(8 * (col - 1) - 2, 16 * (row - 1)); }

  // Draws the page that starts at first_index, puts the highlight position on its first row and
  // runs the picker to its end. The second column is 0, which means a single column. The picker
  // gets pointers to the globals themselves, so the tests read the outcome from env_page_num, rw
  // and cl.
  void Pick(short first_index = 0) {
    env_page_num = first_index;
    // The value 1 draws the page at env_page_num itself instead of moving on to the next one.
    env_down = 1;
    EnvPage(17, 27, 4, 0, 50);
    rw = 17;
    cl = 4;
    ShowItemSelect(17, 27, 4, 0, 50, &env_page_num, &rw, &cl);
  }
};

TEST_F(ListBoxTest, PagesTwentyFiveEntriesForwardsAndBack) {
  Use(nullptr);
  List(Numbered(25));
  env_page_num = 300;
  env_down = 0;
  struct Step {
    short down;
    int first, last;
  };
  // With 11 rows a page, 0 steps forward and wraps to the start after the last entry. -1 steps
  // back: from 0 to the last full page, 25 - 11 = 14, then to 3, and from 3, where fewer than 11
  // entries lie before, to 14 again. 1 shows the same page once more.
  const Step steps[] = {{0, 0, 10},   {0, 11, 21}, {0, 22, 24},  {0, 0, 10},
                        {-1, 14, 24}, {-1, 3, 13}, {-1, 14, 24}, {1, 14, 24}};
  for (const Step& s : steps) {
    env_down = s.down;
    EnvPage(17, 27, 4, 0, 50);
    EXPECT_EQ(env_page_num, s.first);
    EXPECT_EQ(Shown(), Range(s.first, s.last)) << "page from " << s.first;
    // The direction is used up by each call, so it has to be set again before every step that is
    // not forward.
    EXPECT_EQ(env_down, 0);
  }
}

TEST_F(ListBoxTest, PassesOverBlankAndShortEntries) {
  Use(nullptr);
  List({"C:\\", "C:\\A", "", "AB", "C:\\B", std::string(50, ' '), "C:\\C"});
  env_page_num = 300;
  env_down = 0;
  EnvPage(17, 27, 4, 0, 50);
  // Three characters are the shortest entry shown: "C:\" stays, while "AB" is passed over like the
  // blank ones.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"C:\\", "C:\\A", "C:\\B", "C:\\C"}));
  EXPECT_EQ(Colour(17, 4), htclr);
  // A page asked to start on a blank entry starts at the first one.
  env_page_num = 2;
  env_down = 1;
  EnvPage(17, 27, 4, 0, 50);
  EXPECT_EQ(env_page_num, 0);
}

TEST_F(ListBoxTest, TwoColumnsContinueInTheSecondAndStopAtTheLastSlot) {
  Use(nullptr);
  std::vector<std::string> entries;
  for (int i = 0; i < 300; i++) entries.push_back("C:\\DIR\\F" + std::to_string(1000 + i) + ".TXT");
  List(entries);
  env_page_num = 0;
  env_down = 1;
  // The second column starts at column 40 and the width is 38, so each page holds 22 entries, and
  // text cannot reach column 78.
  EnvPage(17, 27, 4, 40, 38);
  EXPECT_EQ(Row(17, 4, 18), "C:\\DIR\\F1000.TXT  ");
  EXPECT_EQ(Row(27, 4, 16), "C:\\DIR\\F1010.TXT");
  EXPECT_EQ(Row(17, 40, 16), "C:\\DIR\\F1011.TXT");
  EXPECT_EQ(Row(27, 40, 16), "C:\\DIR\\F1021.TXT");
  EXPECT_EQ(Row(17, 78, 3), "   ");
  // Past slot 299 nothing is read.
  EnvPrint(17, 27, 4, 40, 38, 295);
  // Slots 295 to 299 fill rows 17 to 21. Row 22 still holds the sixth entry of the page drawn
  // before, because EnvPrint does not clear the rows it leaves unused.
  EXPECT_EQ(Row(21, 4, 16), "C:\\DIR\\F1299.TXT");
  EXPECT_EQ(Row(22, 4, 16), "C:\\DIR\\F1005.TXT") << "nothing is written after slot 299";
}

TEST_F(ListBoxTest, LetterJumpInTheDirectoryList) {
  Use(nullptr);
  const std::vector<std::string> dirs = {"C:\\",    "C:\\ALPHA",     "C:\\ALPHA\\ZED", "C:\\BETA",
                                         "C:\\DOS", "C:\\DOS\\UTIL", "C:\\GAMES"};
  struct Case {
    short key;
    short first;
  };
  // Case does not matter, and the first component after the drive is compared. With no match the
  // jump goes to the next later letter: E finds no directory and lands on GAMES at 6. For z there
  // is nothing later, so the list starts at 0; ZED does not count, being a second component.
  const Case cases[] = {{'d', 4}, {'D', 4}, {'c', 4}, {'E', 6}, {'a', 1},
                        {'z', 0}, {' ', 0}, {'[', 1}, {'`', 1}};
  for (const Case& c : cases) {
    List(dirs);
    AlphaPosition(c.key, 17, 27, 4, 0, 50);
    EXPECT_EQ(env_page_num, c.first) << static_cast<char>(c.key);
    // The name is padded and then cut to 12 characters, so short names also prove that the rest of
    // the row is blank.
    EXPECT_EQ(Row(17, 4, 12), (dirs[c.first] + std::string(12, ' ')).substr(0, 12));
    EXPECT_EQ(rw, 17);
    EXPECT_EQ(BoxCorner(17, 4), hwin);
  }
}

TEST_F(ListBoxTest, LetterJumpInAFileListAndWithoutHighlight) {
  Use(nullptr);
  List({"C:\\WORK\\ALPHA.TXT", "C:\\WORK\\BETA.TXT", "C:\\WORK\\SUB\\AARDVARK", "C:\\WORK\\GAMMA"});
  // Passing 99 instead of 0 as the second column selects the file list behaviour: names are
  // compared behind the directory path, and no box is drawn.
  AlphaPosition('b', 17, 27, 4, 99, 50);
  EXPECT_EQ(env_page_num, 1) << "compared at the name after C:\\WORK\\";
  EXPECT_EQ(BoxCorner(17, 4), bclr);
  // Listing lines have no drive: their first character is compared.
  List({"ALPHA.TXT", "BETA.TXT", "GAMMA.TXT"});
  AlphaPosition('g', 17, 27, 4, 99, 50);
  EXPECT_EQ(env_page_num, 2);
}

TEST_F(ListBoxTest, HighlightBoxIsDrawnAndErased) {
  Use(nullptr);
  ShowItem(18, 4, "C:\\DOS", hwin);
  EXPECT_EQ(rw, 18);
  EXPECT_EQ(cl, 4);
  // Column 4 gives x = 8 * 3 - 2 = 22 and row 18 gives y = 16 * 17 = 272.
  EXPECT_EQ(Pixel(22, 272), hwin);              // top left
  EXPECT_EQ(Pixel(22 + 6 * 8 + 2, 286), hwin);  // bottom right: six characters wide
  EXPECT_EQ(Pixel(22 + 6 * 8 + 3, 286), bclr);
  // Erasing is drawing the same box in the background colour. The text must be the same too, since
  // its length sets the box's width.
  ShowItem(18, 4, "C:\\DOS", bclr);
  EXPECT_EQ(Pixel(22, 272), bclr);
}

TEST_F(ListBoxTest, MovesTheHighlightAndPagesAtTheEnds) {
  Use(nullptr);
  List(Numbered(25));
  env_page_num = 0;
  env_down = 1;
  EnvPage(17, 27, 4, 0, 50);
  short row = 17, col = 4;
  // Direction 3 moves down and 2 moves up. Row and column are passed by pointer and come back as
  // the new position.
  ItemRowCol(&row, &col, 3, 17, 27, 4, 0, 50);
  EXPECT_EQ(row, 18);
  EXPECT_EQ(BoxCorner(17, 4), bclr);
  EXPECT_EQ(BoxCorner(18, 4), hwin);
  row = 27;
  ItemRowCol(&row, &col, 3, 17, 27, 4, 0, 50);
  EXPECT_EQ(env_page_num, 11);
  EXPECT_EQ(row, 17);
  EXPECT_EQ(BoxCorner(17, 4), hwin);
  ItemRowCol(&row, &col, 2, 17, 27, 4, 0, 50);
  EXPECT_EQ(env_page_num, 0) << "up on the first row shows the previous page";
  EXPECT_EQ(row, 17);
  // Down on the last entry of a short last page starts over.
  env_page_num = 22;
  env_down = 1;
  EnvPage(17, 27, 4, 0, 50);
  // The page from 22 holds only entries 22 to 24, so row 19 is its last used row.
  row = 19;
  ItemRowCol(&row, &col, 3, 17, 27, 4, 0, 50);
  EXPECT_EQ(env_page_num, 0);
  EXPECT_EQ(row, 17);
  col = 9;
  // With a single column, direction 4 cannot go sideways: the column returns to 4 and the row
  // stays.
  ItemRowCol(&row, &col, 4, 17, 27, 4, 0, 50);
  EXPECT_EQ(col, 4);
  EXPECT_EQ(row, 17);
}

TEST_F(ListBoxTest, BuildsTheListFromTheTree) {
  Use(nullptr);
  // These filler entries and the zeroed one at 191 must not reach the list; only the two real
  // paths set below do.
  for (int i = 0; i < 191; i++) {
    std::memset(filepath[i], '{', 50);
    filepath[i][50] = '\0';
  }
  std::memset(filepath[191], 0, 51);
  std::strcpy(filepath[0], ("C:\\" + std::string(47, ' ')).c_str());
  std::strcpy(filepath[1], ("C:\\DOS" + std::string(44, ' ')).c_str());
  // The 40 old entries show that building the list also blanks the slots it does not fill, up to
  // 39 here.
  List(Numbered(40));
  EnvShowBuild();
  EXPECT_EQ(show_num, 1);
  EXPECT_STREQ(showarr[0], "C:\\");
  EXPECT_STREQ(showarr[1], "C:\\DOS");
  EXPECT_EQ(std::string(showarr[2]), std::string(50, ' '));
  EXPECT_EQ(std::string(showarr[39]), std::string(50, ' '));
}

struct PickCase {
  const char* name;
  const char* keys;
  // 1 for a pick, 0 for a cancel. After a cancel the row and page are not compared, so those cases
  // just hold 0 there.
  short ilen;
  short row;       // rw after the pick
  short page_num;  // env_page_num after it
};

class PickerTest : public ListBoxTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickerTest, PicksOrCancels) {
  const PickCase& c = GetParam();
  Use(c.keys);
  List(Numbered(25));
  Pick();
  EXPECT_EQ(ilen, c.ilen);
  if (c.ilen == 1) {
    EXPECT_EQ(rw, c.row);
    EXPECT_EQ(cl, 4);
    EXPECT_EQ(env_page_num, c.page_num);
    EXPECT_EQ(BoxCorner(rw, 4), hwin);
  }
  // Row 29 holds the picker's prompt, which must be gone after a pick and after a cancel alike.
  EXPECT_EQ(Row(29, 4, 73), std::string(73, ' '));
}

// Capital H, I, P and Q have the codes 72, 73, 80 and 81, the same as the scan codes of Up, PgUp,
// Down and PgDn, so they move instead of jumping to a letter. Entries cover columns 4 to 10, so a
// click at column 10 picks and one at 11 is ignored. Clicks above or below the list turn the page:
// below goes to the page from 11, and row 18 is then its second entry.
const PickCase kPickCases[] = {
    {"EnterPicksTheFirst", "{ENTER}", 1, 17, 0},
    {"DownAndEnter", "{DOWN}{DOWN}{ENTER}", 1, 19, 0},
    {"LetterPMovesDown", "PP{ENTER}", 1, 19, 0},
    {"LetterHMovesUpNotAJump", "{DOWN}{DOWN}H{ENTER}", 1, 18, 0},
    {"LetterQPagesForward", "Q{ENTER}", 1, 17, 11},
    {"LetterIPagesBack", "I{ENTER}", 1, 17, 14},
    {"PgDnTwice", "{PGDN}{PGDN}{DOWN}{ENTER}", 1, 18, 22},
    {"LetterJump", "d{ENTER}", 1, 17, 0},
    {"UpOnTheFirstRowShowsThePreviousPage", "{UP}{ENTER}", 1, 17, 14},
    {"EscCancels", "{DOWN}{ESC}", 0, 0, 0},
    {"BothButtonsCancel", "{DOWN}{BOTH 20 5}", 0, 0, 0},
    {"ClickOnTheText", "{CLICK 20 10}", 1, 20, 0},
    {"RightClickOnTheLastCharacter", "{RCLICK 21 10}", 1, 21, 0},
    {"ClickRightOfTheTextIsIgnored", "{CLICK 20 11}{ESC}", 0, 0, 0},
    {"ClickAboveTheListPagesBack", "{CLICK 15 10}{ENTER}", 1, 17, 14},
    {"ClickBelowTheListPagesOn", "{CLICK 28 10}{CLICK 18 5}", 1, 18, 11},
};

INSTANTIATE_TEST_SUITE_P(Keys, PickerTest, ::testing::ValuesIn(kPickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListBoxTest, ClickOnAnEmptyRowIsIgnored) {
  Use("{CLICK 26 5}{CLICK 19 4}");
  // Five entries use rows 17 to 21, so the click on row 26 finds no text and the picker waits for
  // the next one.
  List(Numbered(5));
  Pick();
  EXPECT_EQ(ilen, 1);
  EXPECT_EQ(rw, 19);
  EXPECT_EQ(BoxCorner(17, 4), bclr) << "the old box is erased";
}

// What the screen holds while the picker waits, from a dump the key script asks for.
TEST_F(ListBoxTest, PickerShowsItsPromptAndTheNoteOfACutTree) {
  for (short cut : {0, 1}) {
    Use("{DUMP}{ESC}");
    // A new directory on each pass, so the dump read below is the one from this pass.
    const kvtest::TempTree tree("kvfunc");
    const std::string& dumps = tree.path();
    setenv("KV_SCREEN_DUMP", dumps.c_str(), 1);
    List(Numbered(5));
    tree_cut = cut;
    Pick();
    unsetenv("KV_SCREEN_DUMP");
    std::ifstream dump(dumps + "/01.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(dump, line);) lines.push_back(line);
    // The rows are indexed below, so a missing or short dump has to stop the test here.
    ASSERT_EQ(lines.size(), 30u);
    // Lines and characters count from 0: this is screen row 29 from column 12, and the note is on
    // row 13 from column 21.
    EXPECT_EQ(lines[28].substr(11, 57),
              "Use Up/Down/Right/Left Arrows or Pgup/Pgdn - Enter or ESC");
    EXPECT_EQ(lines[12].substr(20, 40),
              cut == 1 ? "Only Part Of This Drive's Tree Is Listed" : std::string(40, ' '));
    EXPECT_EQ(Row(13, 13, 53), std::string(53, ' ')) << "the note goes with the picker";
    EXPECT_EQ(Row(29, 4, 73), std::string(73, ' '));
  }
  tree_cut = 0;
}

}  // namespace

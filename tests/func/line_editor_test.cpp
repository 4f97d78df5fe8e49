/*
 * Drives the line editor StrAll with scripted keys and mouse clicks and compares the field's bytes
 * and the globals ilen, l and ch with tables of expected results. Edit prepares the field, starts
 * the script and runs the editor; the parameterized tests then only compare. Separate tests cover
 * what is drawn, the work buffer new_str, and FindLength, which looks for the last text in a
 * field.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "func/input/input.h"
#include "func/state.h"
#include "tests/support/test_machine.h"

namespace {

struct EditCase {
  const char* name;
  std::string field;  // the field's bytes at entry, width characters (a NUL may be inside)
  const char* keys;
  std::string result;  // the field's bytes on return, width characters
  // Expected globals on return. ilen is the field width, the text length if a NUL ended the
  // untouched field, or 0 after abandoning. l is 1 when a blank or empty field is accepted, but
  // stays 0 after Esc. ch tells what ended the edit: a typed character, 13 for Enter, 27 for Esc,
  // a scan code such as 72 for Up, or 32 for a mouse click.
  short ilen, l, ch;
};

// Edits `field` as a width-character field at row 6, column 30.
class LineEditorTest : public test::MachineTest {
 protected:
  void Edit(const EditCase& c, bool mouse) {
    Start(c.keys);
    if (mouse) mosyn[0] = 'Y';
    width_ = static_cast<short>(c.field.size());
    // The marker bytes behind the terminator let a test see writes past the field. A test that
    // reads field_[width_ + 1] needs a width of at most 50.
    std::memset(field_, '#', sizeof field_);
    std::memcpy(field_, c.field.data(), c.field.size());
    field_[width_] = '\0';
    // No case expects -7, so a result the editor forgets to set cannot pass by chance.
    ilen = l = ch = -7;
    StrAll(new_str, field_, 2, width_, 6, 30, 1, width_, 1, tclr, htclr);
  }
  // Built from the width rather than the terminator, so NULs inside the field take part in the
  // comparison.
  std::string Field() const { return std::string(field_, width_); }

  char field_[52];
  short width_ = 0;
};

// A string made from a bare literal would stop at its first NUL; the explicit count keeps the
// bytes behind it.
std::string S(const char* bytes, size_t n) { return std::string(bytes, n); }

// A character typed at the first position replaces the whole value, unless Ins or Del was used
// before: X on "ABC  " gives "X    ", but Ins and then X gives "XABC ". A character typed at the
// last position ends the edit without Enter, which is why some scripts have none: End on "ABCDE"
// stays on the E, X overwrites it, and ch comes back as 'X'. F1 has scan code 59, which is the
// character ';'.
const EditCase kKeyboardCases[] = {
    {"FirstCharacterReplaces", "ABC  ", "X{ENTER}", "X    ", 5, 0, 13},
    {"EndThenTypeAppends", "ABC   ", "{END}D{ENTER}", "ABCD  ", 6, 0, 13},
    {"EndOnAFullFieldStaysOnTheLast", "ABCDE", "{END}X", "ABCDX", 5, 0, 'X'},
    {"EndOnABlankFieldStays", "     ", "{END}Q{ENTER}", "Q    ", 5, 0, 13},
    {"InsOpensABlank", "ABC  ", "{RIGHT}{INS}{ENTER}", "A BC ", 5, 0, 13},
    {"DelUndoesIns", "ABC  ", "{RIGHT}{INS}{DEL}{ENTER}", "ABC  ", 5, 0, 13},
    {"InsInAFullFieldDropsTheLast", "ABCDE", "{RIGHT}{INS}{ENTER}", "A BCD", 5, 0, 13},
    {"InsBehindTheTextMovesNothing", "AB   ", "{END}{RIGHT}{INS}{ENTER}", "AB   ", 5, 0, 13},
    {"InsKeepsTheValueWhenTyping", "ABC  ", "{INS}X{ENTER}", "XABC ", 5, 0, 13},
    {"DelAtTheStart", "ABC  ", "{DEL}{ENTER}", "BC   ", 5, 0, 13},
    {"DelKeepsTheValueWhenTyping", "ABC  ", "{DEL}X{ENTER}", "XC   ", 5, 0, 13},
    {"DelOnTheLastCharacter", "ABC  ", "{RIGHT}{RIGHT}{DEL}{ENTER}", "AB   ", 5, 0, 13},
    {"DelBehindTheText", "ABC  ", "{END}{RIGHT}{DEL}{ENTER}", "ABC  ", 5, 0, 13},
    {"DelTurnsNulsIntoBlanks", S("AB\0\0\0", 5), "{RIGHT}{DEL}{ENTER}", "A    ", 5, 0, 13},
    {"AltDClearsToTheEnd", "ABCDE", "{RIGHT}{RIGHT}{ALT-D}{ENTER}", "AB   ", 5, 0, 13},
    {"AltDMovesRight", "ABCDE", "{RIGHT}{ALT-D}X{ENTER}", "A X  ", 5, 0, 13},
    {"BackspaceBlanksLeft", "ABC  ", "{END}{BKSP}{ENTER}", "AB   ", 5, 0, 13},
    {"BackspaceAndLeftAtTheStartChangeNothing", "ABC  ", "{BKSP}{LEFT}{ENTER}", "ABC  ", 5, 0, 13},
    {"LeftMovesWithoutChanging", "ABC  ", "{END}{LEFT}X{ENTER}", "ABX  ", 5, 0, 13},
    {"HomeGoesBackToReplace", "ABC  ", "{END}{HOME}X{ENTER}", "X    ", 5, 0, 13},
    {"RightStopsAtTheLastPosition", "ABC", "{RIGHT}{RIGHT}{RIGHT}{RIGHT}X", "ABX", 3, 0, 'X'},
    {"AFullFieldAccepts", "ABC  ", "vwxyz", "vwxyz", 5, 0, 'z'},
    {"AnUnlistedExtendedKeyTypesItsScanCode", "ABC  ", "{F1}{ENTER}", ";    ", 5, 0, 13},
    {"BlankIsATypedCharacter", "ABC  ", "{SPACE}{ENTER}", "     ", 5, 1, 13},
    {"DigitsAndPunctuation", "     ", "1[\\.{ENTER}", "1[\\. ", 5, 0, 13},
    {"TabAccepts", "ABC  ", "{TAB}", "ABC  ", 5, 0, 9},
    {"UpAccepts", "ABC  ", "{UP}", "ABC  ", 5, 0, 72},
    {"PgUpAccepts", "ABC  ", "{PGUP}", "ABC  ", 5, 0, 73},
    {"DownAccepts", "ABC  ", "{DOWN}", "ABC  ", 5, 0, 80},
    {"PgDnAccepts", "ABC  ", "{PGDN}", "ABC  ", 5, 0, 81},
    {"ABlankFieldIsAnEmptyAnswer", "     ", "{ENTER}", "     ", 5, 1, 13},
    {"ATerminatedFieldKeepsItsLength", S("AB\0  ", 5), "{ENTER}", S("AB\0  ", 5), 2, 0, 13},
    {"ATerminatedEmptyField", S("\0    ", 5), "{ENTER}", S("\0    ", 5), 0, 1, 13},
    {"TypingIntoATerminatedField", S("AB\0  ", 5), "{END}C{ENTER}", "ABC  ", 5, 0, 13},
    {"EscBlanksTheField", "ABC  ", "X{ESC}", "     ", 0, 0, 27},
    {"OnePositionField", "7", "5", "5", 1, 0, '5'},
    {"OnePositionFieldEsc", "7", "{ESC}", " ", 0, 0, 27},
};

class KeyboardEdit : public LineEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(KeyboardEdit, EndsWithTheFieldAndResults) {
  const EditCase& c = GetParam();
  Edit(c, false);
  EXPECT_EQ(Field(), c.result);
  // The terminator sits at the field's width and must survive even when the last position is typed
  // over.
  EXPECT_EQ(field_[width_], '\0');
  EXPECT_EQ(ilen, c.ilen);
  EXPECT_EQ(l, c.l);
  EXPECT_EQ(ch, c.ch);
  EXPECT_EQ(field_[width_ + 1], '#') << "nothing is written past the field";
}

// The case name becomes part of the test name, so it must be unique in its table and contain only
// characters googletest accepts there.
INSTANTIATE_TEST_SUITE_P(Keys, KeyboardEdit, ::testing::ValuesIn(kKeyboardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The five-character field covers columns 30 to 34 of row 6, so clicks at columns 29 and 35 just
// miss it. A click on the field accepts it as it stands, while both buttons together blank it
// wherever the pointer is.
const EditCase kMouseCases[] = {
    {"ClickOnTheFieldAccepts", "ABC  ", "{CLICK 6 32}", "ABC  ", 5, 0, 32},
    {"ClickOnTheLastPosition", "ABC  ", "{RCLICK 6 34}", "ABC  ", 5, 0, 32},
    {"ClickOnABlankField", "     ", "{CLICK 6 30}", "     ", 5, 1, 32},
    {"BothButtonsAbandon", "ABC  ", "{BOTH 20 20}", "     ", 0, 0, 32},
    {"ClickOnAnotherRowIsIgnored", "ABC  ", "{CLICK 7 32}{ENTER}", "ABC  ", 5, 0, 13},
    {"ClickPastTheFieldIsIgnored", "ABC  ", "{CLICK 6 35}{ENTER}", "ABC  ", 5, 0, 13},
    {"ClickBeforeTheFieldIsIgnored", "ABC  ", "{CLICK 6 29}{ENTER}", "ABC  ", 5, 0, 13},
    // Away from the first position the mouse is not consulted: the click is lost.
    {"NoMouseAfterTheFirstPosition", "ABC  ", "{END}{CLICK 6 32}{ENTER}", "ABC  ", 5, 0, 13},
    {"KeysStillWork", "ABC  ", "Z{ENTER}", "Z    ", 5, 0, 13},
};

class MouseEdit : public LineEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MouseEdit, EndsWithTheFieldAndResults) {
  const EditCase& c = GetParam();
  Edit(c, true);
  EXPECT_EQ(Field(), c.result);
  EXPECT_EQ(ilen, c.ilen);
  EXPECT_EQ(l, c.l);
  EXPECT_EQ(ch, c.ch);
}

INSTANTIATE_TEST_SUITE_P(Clicks, MouseEdit, ::testing::ValuesIn(kMouseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineEditorTest, TheFieldIsDrawnInItsColour) {
  // End goes to the first blank behind ABC; D and E then fill the last two positions, and the E
  // ends the edit without Enter.
  Edit({"", "ABC  ", "{END}DE", "ABCDE", 5, 0, 'E'}, false);
  EXPECT_EQ(Row(6, 30, 5), "ABCDE");
  for (int c = 30; c < 35; c++) EXPECT_EQ(Colour(6, c), tclr);
  EXPECT_FALSE(Present(6, 35));
}

TEST_F(LineEditorTest, AOnePositionFieldIsNotDrawn) {
  Edit({"", " ", "5", "5", 1, 0, '5'}, false);
  EXPECT_FALSE(Present(6, 30)) << "the caller shows the character";
}

TEST_F(LineEditorTest, TheWorkBufferFollowsTheField) {
  Edit({"", "ABC  ", "{RIGHT}{INS}{ENTER}", "A BC ", 5, 0, 13}, false);
  // Compared over the field's width only, so nothing is assumed about what follows in new_str.
  EXPECT_EQ(std::string(new_str, 5), "A BC ");
}

// The result is an index, so "A    " and an all-blank field both give 0 and the caller has to tell
// them apart. Trailing blanks and NULs are passed over, but a NUL inside does not end the search:
// "A B\0E" gives 4. Text beyond the width does not count, so "ABCDE" with width 3 gives 2.
TEST(FindLength, IndexOfTheLastText) {
  struct Case {
    const char* s;
    short width, expected;
  };
  const Case cases[] = {
      {"ABC  ", 5, 2}, {"A    ", 5, 0}, {"     ", 5, 0},  {"\0\0\0\0\0", 5, 0},
      {"ABCDE", 5, 4}, {"ABCDE", 3, 2}, {"A B\0E", 5, 4},
  };
  for (const Case& c : cases) {
    short last = -9;
    FindLength(c.s, &last, c.width);
    EXPECT_EQ(last, c.expected) << '"' << c.s << "\" width " << c.width;
  }
}

}  // namespace

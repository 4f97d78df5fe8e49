#include "func/strings/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "func/state.h"

namespace {

// A field of `width` positions holding text, blank padding and a NUL.
std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

TEST(StrBlank, BlanksARangeAndTerminatesAfterIt) {
  struct Case {
    short first, last;
    const char* expected;
  };
  const Case cases[] = {
      {1, 5, "     "},  // a whole field
      {3, 5, "AB   "},  // the first positions kept
      {4, 3, "ABC"},    // first beyond last: only the NUL
      {1, 0, ""},       // width 0: the NUL in position 1
  };
  for (const Case& c : cases) {
    char s[12] = "ABCDEFGHIJ";
    StrBlank(s, c.first, c.last);
    EXPECT_STREQ(s, c.expected) << c.first << ".." << c.last;
    EXPECT_EQ(s[c.last + 1], c.last + 1 <= 9 ? "ABCDEFGHIJ"[c.last + 1] : '\0')
        << "the byte after the NUL is untouched";
  }
}

TEST(StrBlank, FiftyCharacterField) {
  char s[51];
  std::memset(s, 'x', sizeof s);
  StrBlank(s, 1, 50);
  EXPECT_EQ(std::string(s), std::string(50, ' '));
  EXPECT_EQ(s[50], '\0');

  std::memcpy(s, "0123456789", 10);
  StrBlank(s, 11, 50);
  EXPECT_EQ(std::string(s), Padded("0123456789", 50));
}

TEST(StrBlankCheck, BlanksOnlyAndNulCountsAsText) {
  struct Case {
    const char* s;
    short n;
    short expected;
  };
  const Case cases[] = {
      {"   ", 3, 1}, {"  x", 3, 0}, {"  x", 2, 1},  // only n positions are looked at
      {"", 1, 0},                                   // a NUL is not a blank
      {"abc", 0, 1},                                // length 0
  };
  for (const Case& c : cases) {
    short result = -5;
    StrBlankCheck(c.s, c.n, &result);
    EXPECT_EQ(result, c.expected) << '"' << c.s << "\" n=" << c.n;
  }
}

TEST(StrCopy, CopiesARangeAndTerminates) {
  char dest[20];

  std::strcpy(dest, "..........");
  StrCopy(dest, "C:\\DOS\\UTIL", 4, 6, 1);  // the directory's first three characters
  EXPECT_STREQ(dest, "DOS");
  EXPECT_EQ(dest[4], '.');

  std::strcpy(dest, "..........");
  StrCopy(dest, "XYZ", 1, 3, 5);  // to a later destination position
  EXPECT_STREQ(dest, "....XYZ");

  std::strcpy(dest, "..........");
  StrCopy(dest, "XYZ", 3, 2, 4);  // empty range: only the NUL at position d
  EXPECT_STREQ(dest, "...");

  const char src[] = {'A', '\0', 'B', '\0'};
  std::strcpy(dest, "..........");
  StrCopy(dest, src, 1, 3, 1);  // a NUL inside the range is copied too
  EXPECT_EQ(std::memcmp(dest, "A\0B\0", 4), 0);
  EXPECT_EQ(dest[4], '.');
}

TEST(StrTermUnTerm, TerminateAndPadAgain) {
  char s[51];
  std::memcpy(s, Padded("AB  C", 50).c_str(), 51);
  short last = 99;
  StrTerm(s, 50, &last);
  EXPECT_EQ(last, 4);
  EXPECT_STREQ(s, "AB  C");  // inner blanks stay
  UnTerm(s, 50);
  EXPECT_EQ(std::string(s), Padded("AB  C", 50));

  std::memset(s, ' ', 50);
  s[50] = '\0';
  s[20] = '\0';  // blanks and NULs only
  StrTerm(s, 50, &last);
  EXPECT_EQ(last, -1);
  EXPECT_STREQ(s, "");
  UnTerm(s, 50);
  EXPECT_EQ(std::string(s), std::string(50, ' '));
}

TEST(StrTerm, WidthBoundsTheSearch) {
  char s[] = "ABCDEFGH";
  short last;
  StrTerm(s, 3, &last);  // only the first three positions are the field
  EXPECT_EQ(last, 2);
  EXPECT_STREQ(s, "ABC");
  EXPECT_EQ(s[4], 'E');
}

TEST(UnTerm, LeavesTheByteAfterTheWidth) {
  char s[6] = {'A', '\0', 'B', '\0', '\0', 'Z'};
  UnTerm(s, 4);
  EXPECT_EQ(std::memcmp(s, "A B \0Z", 6), 0);
}

TEST(ToUpCase, OnlyLettersChange) {
  char s[] = "a:\\dos\\x1_z.txt \x81\xE9";
  ToUpCase(s, conv_char, 0);
  EXPECT_STREQ(s, "A:\\DOS\\X1_Z.TXT \x81\xE9");
  char empty[1] = "";
  ToUpCase(empty, conv_char, 0);
  EXPECT_STREQ(empty, "");
}

TEST(StrComp, RangesWithAndWithoutCase) {
  struct Case {
    const char* s;
    const char* r;
    short f, t, g, case_flag;
    short expected;
  };
  const Case cases[] = {
      {"abc", "ABC", 1, 3, 1, 1, 0},   {"abc", "ABC", 1, 3, 1, 0, 1},
      {"a1", "A!", 1, 2, 1, 0, 1},     {"a1", "A!", 1, 2, 1, 1, 1},
      {"*.*", "*.*", 1, 3, 1, 0, 0},   {"xx*.*", "*.*", 3, 5, 1, 0, 0},  // from position f of s
      {"*.*", "ab*.*", 1, 3, 3, 0, 0},                                   // from position g of r
      {"abc", "xyz", 2, 1, 1, 0, 0},                                     // empty ranges are equal
      {"[", "{", 1, 1, 1, 1, 1},  // not letters: no case folding
      {"@", "`", 1, 1, 1, 1, 1},       {"MixEd", "mIXeD", 1, 5, 1, 7, 0},  // any nonzero flag
  };
  for (const Case& c : cases) {
    comp_result = -1;
    StrComp(c.s, c.r, c.f, c.t, c.g, c.case_flag);
    EXPECT_EQ(comp_result, c.expected) << c.s << " / " << c.r << " flag " << c.case_flag;
  }
}

TEST(BumpChar, RightJustifies) {
  struct Case {
    const char* in;
    short w;
    char fill;
    const char* expected;
  };
  const Case cases[] = {
      {"0", 8, ' ', "        "},  // zero shows as all fill
      {"0", 2, '0', "00"},
      {"12345678", 8, ' ', "12345678"},  // already the width
      {"123", 5, ' ', "  123"},
      {"7", 2, '0', "07"},
      {"123456789", 8, ' ', "123456789"},  // longer than the width: unchanged
      {"", 3, '*', "***"},
  };
  for (const Case& c : cases) {
    char s[16];
    std::strcpy(s, c.in);
    BumpChar(s, c.w, c.fill);
    EXPECT_STREQ(s, c.expected) << '"' << c.in << "\" w=" << c.w;
  }
}

TEST(DecStr, WritesDecimalToWidth) {
  struct Case {
    short value, w;
    char fill;
    const char* expected;
  };
  const Case cases[] = {
      {5, 2, '0', "05"}, {12, 2, '0', "12"},   {0, 1, '0', "0"},           {0, 2, '0', "00"},
      {0, 2, ' ', "  "}, {-7, 4, ' ', "  -7"}, {-32768, 6, ' ', "-32768"}, {1990, 4, '0', "1990"},
  };
  for (const Case& c : cases) {
    char s[16];
    DecStr(c.value, s, c.w, c.fill);
    EXPECT_STREQ(s, c.expected) << c.value << " w=" << c.w;
  }
}

}  // namespace

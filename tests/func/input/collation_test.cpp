#include "func/strings/collation.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "func/state.h"

namespace {

// A 50-character file-list field: the text, blank padding, NUL.
struct Field {
  char text[51];
  explicit Field(const char* s) {
    memset(text, ' ', 50);
    text[50] = 0;
    memcpy(text, s, strlen(s));
  }
};

short Compare(const char* a, const char* b) {
  Field fa(a), fb(b);
  comp_HL_result = 99;
  StrCompHL(fa.text, fb.text, 1, 50, 1);
  return comp_HL_result;
}

struct Case {
  const char* a;
  const char* b;
  short result;
};

TEST(StrCompHL, OrdersNamesByTheCollationRules) {
  const Case cases[] = {
      {"DOS\\UTIL", "DOS", 1},        // the listed entry ends at its padding
      {"DOS", "DOS\\UTIL", 1},        // the backslash in the listed entry
      {"DOS\\UTIL", "DOSX", -1},      // the backslash in the new entry
      {"dos", "DOS", 0},              // letters ignore case
      {"FILE.TXT", "FILE1.TXT", -1},  // dot against digit, as bytes
      {"ABC", "ABD", -1},
      {"ABD", "abc", 1},
      {"A_", "AB", 1},  // the underscore is no letter: 95 > 66
      {"a_", "AB", 1},
      {"Z", "a", 1},           // capital forms, not byte order
      {"DOS", "DOSX", -1},     // the new entry's blank against a letter
      {"DOS", "DOS1", -1},     // ... against a digit
      {"DOS", "DOS.COM", -1},  // ... against a dot
      {"A;1", "A;1", 1},       // a semicolon in the listed entry comes first
      {"A;", "AB", -1},        // a semicolon in the new entry sorts first
      {"A", "A;", 1},
      {"A:", "AB", -1},     // other DOS characters compare as bytes: ':' 58 < 'B' 66
      {"A\x80", "AB", -1},  // bytes above 127 are negative
      {"C:\\DOS\\X.COM", "C:\\DOS\\X.COM", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compare(c.a, c.b), c.result) << c.a << " against " << c.b;
  }
}

TEST(StrCompHL, RangesSelectThePositionsCompared) {
  comp_HL_result = 99;
  // positions past the last one are not looked at
  StrCompHL("ABCX", "ABCY", 1, 3, 1);
  EXPECT_EQ(comp_HL_result, 0);
  // the first name from position 3 against the second from position 1
  StrCompHL("XXABC", "ABD", 3, 5, 1);
  EXPECT_EQ(comp_HL_result, -1);
  // an empty range leaves the names equal
  StrCompHL("A", "B", 2, 1, 1);
  EXPECT_EQ(comp_HL_result, 0);
}

// The file search inserts each new path in front of the first listed entry
// that it does not sort after.
std::vector<std::string> InsertionOrder(const std::vector<const char*>& found) {
  std::vector<Field> list;
  for (const char* name : found) {
    Field entry(name);
    size_t at = 0;
    while (at < list.size()) {
      StrCompHL(entry.text, list[at].text, 1, 50, 1);
      if (comp_HL_result <= 0) break;
      at++;
    }
    list.insert(list.begin() + at, entry);
  }
  std::vector<std::string> names;
  for (const Field& f : list) {
    std::string s(f.text, 50);
    s.erase(s.find_last_not_of(' ') + 1);
    names.push_back(s);
  }
  return names;
}

TEST(StrCompHL, KeepsADirectorysEntriesTogether) {
  const std::vector<std::string> sorted = {
      "C:\\DOS\\UTIL\\A.COM",
      "C:\\DOS\\UTILITY.COM",
      "C:\\DOS\\X.COM",
      "C:\\DOSX\\A.COM",
  };
  const std::vector<std::vector<const char*>> orders = {
      {"C:\\DOSX\\A.COM", "C:\\DOS\\X.COM", "C:\\DOS\\UTILITY.COM", "C:\\DOS\\UTIL\\A.COM"},
      {"C:\\DOS\\X.COM", "C:\\DOS\\UTIL\\A.COM", "C:\\DOSX\\A.COM", "C:\\DOS\\UTILITY.COM"},
      {"C:\\DOS\\UTILITY.COM", "C:\\DOSX\\A.COM", "C:\\DOS\\UTIL\\A.COM", "C:\\DOS\\X.COM"},
  };
  for (const auto& found : orders) {
    EXPECT_EQ(InsertionOrder(found), sorted);
  }
}

TEST(CharDecAndDosChk, ClassifyCharacters) {
  struct {
    char c;
    short dec;
    short dos;
  } const cases[] = {
      {'A', 65, -1}, {'Z', 90, -1}, {'a', 97, -1}, {'q', 113, -1}, {'z', 122, -1}, {'5', 0, -1},
      {'_', 0, -1},  {'[', 0, -1},  {':', 0, 0},   {'\\', 0, 1},   {'=', 0, 2},    {';', 0, 3},
      {'>', 0, 4},   {'*', 0, 5},   {'.', 0, 6},   {'?', 0, 7},    {'\0', 0, -1},  {' ', 0, -1},
  };
  for (const auto& c : cases) {
    short value = 99, index = 99;
    EXPECT_EQ(CharDec(c.c, &value), c.dec) << int(c.c);
    EXPECT_EQ(value, c.dec) << int(c.c);
    EXPECT_EQ(DosChk(c.c, &index), c.dos) << int(c.c);
    EXPECT_EQ(index, c.dos) << int(c.c);
  }
}

}  // namespace

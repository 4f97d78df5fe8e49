/*
 * Runs TREE command lines in the test shell and compares the screen, row by row, with the drawing
 * each should give. The fixture lays out the same small tree on drive C before each test, so the
 * expected rows depend on the names made there. Expected rows are written with box characters and
 * turned into code page 437 bytes before they are compared.
 */
#include <cstdio>
#include <vector>

#include "command_test_support.h"

namespace {

using commandtest::CommandTest;

// The drawing's characters written as they look, turned into code page 437.
std::string Cp437(std::string text) {
  const std::pair<const char*, char> glyphs[] = {
      {"│", '\xB3'}, {"├", '\xC3'}, {"└", '\xC0'}, {"─", '\xC4'}};
  for (const auto& [glyph, code] : glyphs) {
    // Each pass replaces one whole glyph, several bytes in UTF-8, by one byte. None of the four
    // codes can begin or complete another glyph, so the search may restart at the front and still
    // ends.
    for (std::size_t at = text.find(glyph); at != std::string::npos; at = text.find(glyph)) {
      text.replace(at, std::string(glyph).size(), 1, code);
    }
  }
  return text;
}

class Tree : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    File("c/R.BAT", "rem");
    File("c/WORK/A.TXT", "a");
    File("c/WORK/LETTERS/L1.TXT", "l");
    Dir("c/WORK/REPORTS");
    Dir("c/GAMES");
  }
  void ExpectRows(const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(Row(static_cast<int>(i)), Cp437(rows[i])) << "row " << i;
    }
    // The row below the last expected one must be empty, so a surplus line of output fails the
    // test too.
    EXPECT_EQ(Row(static_cast<int>(rows.size())), "");
  }
};

TEST_F(Tree, DrawsTheDirectoriesBelowAPath) {
  ASSERT_EQ(Run("TREE C:\\"), 0);
  ExpectRows({"Directory PATH listing for Volume C", "C:\\", "├───GAMES", "└───WORK",
              "    ├───LETTERS", "    └───REPORTS"});
}

TEST_F(Tree, WithFListsTheFilesOfEachDirectory) {
  // Without a path the heading is the drive and a dot, and a connector row parts the files from
  // the subdirectories.
  ASSERT_EQ(Run("TREE /F"), 0);
  ExpectRows({"Directory PATH listing for Volume C", "C:.", "│   R.BAT", "│", "├───GAMES",
              "└───WORK", "    │   A.TXT", "    │", "    ├───LETTERS", "    │       L1.TXT",
              "    │", "    └───REPORTS"});
}

TEST_F(Tree, WithADrawsInPlainCharacters) {
  ASSERT_EQ(Run("tree c:\\work /a /f"), 0);
  ExpectRows({"Directory PATH listing for Volume C", "C:\\WORK", "|   A.TXT", "|", "+---LETTERS",
              "|       L1.TXT", "|", "\\---REPORTS"});
}

TEST_F(Tree, ADirectoryWithoutSubdirectoriesAndBadInput) {
  struct Case {
    const char* line;
    int status;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"TREE C:\\GAMES",
       0,
       {"Directory PATH listing for Volume C", "C:\\GAMES", "No subdirectories exist"}},
      {"TREE C:\\NOWHERE", 1, {"Invalid path - C:\\NOWHERE"}},
      {"TREE C:\\WORK\\A.TXT", 1, {"Invalid path - C:\\WORK\\A.TXT"}},
      {"TREE Q:", 1, {"Invalid drive specification"}},
      {"TREE C:\\ /Q", 1, {"Invalid switch - /Q"}},
      {"TREE C:\\ C:\\WORK", 1, {"Too many parameters"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.line);
    // ExpectRows counts from the top of the screen, so the output of the case before has to go
    // first.
    Run("CLS");
    EXPECT_EQ(Run(test.line), test.status);
    ExpectRows(test.rows);
  }
}

// Each leaf leaves its search open; a wide level still draws to its end.
TEST_F(Tree, DrawsEveryDirectoryOfAWideLevel) {
  // Two digits make name order and number order agree, so D70 comes last and gets the corner
  // piece.
  for (int i = 1; i <= 70; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "c/WIDE/D%02d", i);
    Dir(name);
  }
  ASSERT_EQ(Run("TREE C:\\WIDE"), 0);
  std::string screen = Screen();
  EXPECT_NE(screen.find(Cp437("├───D69\n└───D70\n")), std::string::npos) << screen;
}

}  // namespace

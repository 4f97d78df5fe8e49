/*
 * Checks how DOS paths are joined one component at a time, split at the last backslash, and taken
 * apart into drive and directory. Inputs come both as plain strings and as blank-padded
 * 50-character fields. Several output buffers are filled with marker characters beforehand, so a
 * missing terminator or a write past the end shows up in the comparison.
 */
#include "func/paths/paths.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "func/state.h"

namespace {

// A 50-character field: text, blank padding, NUL.
void Fill(char* field, const char* text) {
  memset(field, ' ', 50);
  field[50] = 0;
  // strlen leaves the NUL out, so the blanks behind the text survive. The text may be at most 50
  // characters long.
  memcpy(field, text, strlen(text));
}

TEST(PathBuild, JoinsOneComponentAtATime) {
  char path[130] = "";
  char name[51];

  PathBuild(path, "A:");
  EXPECT_STREQ(path, "A:");
  // ilen ends as the index of the last character, not the length: two characters give 1.
  EXPECT_EQ(ilen, 1);

  Fill(name, "UTIL");
  PathBuild(path, name);
  EXPECT_STREQ(path, "A:\\UTIL");
  EXPECT_EQ(ilen, 6);

  Fill(name, "MY DIR");  // inner blanks stay, the padding goes
  PathBuild(path, name);
  EXPECT_STREQ(path, "A:\\UTIL\\MY DIR");
  EXPECT_EQ(ilen, 13);
}

TEST(PathBuild, AnEmptyOrBlankNameGivesTheRoot) {
  char blank[51];
  Fill(blank, "");
  // Without the cast, char* and const char* would conflict and the list's type could not be
  // deduced.
  for (const char* name : {"", "   ", static_cast<const char*>(blank)}) {
    char path[130] = "C:";
    PathBuild(path, name);
    EXPECT_STREQ(path, "C:\\");
    EXPECT_EQ(ilen, 2);
  }
}

TEST(PathBuild, APaddedNameStaysWithinAPathField) {
  // dir_path is 52 bytes: the drive and a padded 50-character field's text fit,
  // its padding must not be copied behind them
  struct {
    char path[52];
    char guard[8];
  } buffer;
  memset(buffer.guard, '#', sizeof buffer.guard);
  strcpy(buffer.path, "C:");
  char name[51];
  // Copied with its padding, this name would need 2 + 1 + 50 + 1 = 54 bytes and run two bytes into
  // guard.
  Fill(name, "DOS");
  PathBuild(buffer.path, name);
  EXPECT_STREQ(buffer.path, "C:\\DOS");
  EXPECT_EQ(std::string(buffer.guard, 8), std::string(8, '#'));
}

TEST(PathFile, SplitsAtTheLastBackslash) {
  struct {
    const char* full;
    const char* dir;
    const char* name;
  } const cases[] = {
      {"A:\\DOS\\FORMAT.COM", "A:\\DOS", "FORMAT.COM"},
      {"A:\\X", "A:", "X"},
      {"A:\\DOS\\", "A:\\DOS", ""},
      {"\\AUTOEXEC.BAT", "", "AUTOEXEC.BAT"},
      {"FILE.TXT", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    char dir[51], name[51];
    // Even an empty result needs a written terminator; the x filling makes a missing one visible.
    memset(dir, 'x', sizeof dir);
    memset(name, 'x', sizeof name);
    PathFile(c.full, dir, name);
    EXPECT_STREQ(dir, c.dir) << c.full;
    EXPECT_STREQ(name, c.name) << c.full;
  }
}

TEST(DriveDir, TakesADirectoryEntryApart) {
  char padded[51];
  Fill(padded, "C:\\DOS\\UTIL");
  struct {
    const char* entry;
    const char* drive;
    const char* dir;
  } const cases[] = {
      {"C:\\", "C:", ""},
      {"C:\\DOS\\UTIL", "C:", "DOS\\UTIL"},
      {padded, "C:", "DOS\\UTIL"},
      {"C:", "C:", ""},
  };
  for (const auto& c : cases) {
    char drive[4] = "xyz";
    char dir[51];
    memset(dir, 'x', sizeof dir);
    DriveDir(c.entry, drive, dir, 50);
    EXPECT_STREQ(drive, c.drive) << c.entry;
    EXPECT_STREQ(dir, c.dir) << c.entry;
  }
}

TEST(DriveDir, AnEntryWithoutADriveLeavesBothOutputsBlank) {
  for (const char* entry : {"DOS\\UTIL", "", "C"}) {
    char drive[4] = "xyz";
    char dir[51];
    memset(dir, 'x', sizeof dir);
    DriveDir(entry, drive, dir, 50);
    // The drive comes back as two blanks and the directory as 50, not as empty strings.
    EXPECT_STREQ(drive, "  ") << entry;
    EXPECT_EQ(std::string(dir), std::string(50, ' ')) << entry;
  }
}

TEST(DriveDir, NeverWritesPastTheDirectoryWidth) {
  char entry[51];
  Fill(entry, "C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  char out[16];
  memset(out, '#', sizeof out);
  char drive[4];
  DriveDir(entry, drive, out, 10);
  EXPECT_STREQ(out, "ABCDEFGHIJ");
  // Ten characters fill 0 to 9 and the NUL goes to 10, so 11 is the first byte that must stay.
  for (size_t i = 11; i < sizeof out; i++) EXPECT_EQ(out[i], '#') << i;
}

}  // namespace

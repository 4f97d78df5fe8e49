#include "tests/platform/dosfs/dosfs_test_support.h"
// The machine's own headers after the host's.
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/kept_names.h"

namespace dosfstest {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosWildcards, MatchNameAndExtensionSeparately) {
  const MatchCase cases[] = {
      {"*.*", "README.TXT", true},   {"*.*", "README", true},      {"*.*", ".", true},
      {"*.*", "..", true},           {"ABC*.*", "ABCDEF.C", true}, {"ABC*.*", "ABC", true},
      {"ABC*.*", "ABXDEF.C", false}, {"*.TXT", "A.TXT", true},     {"*.TXT", "A.TX", false},
      {"*.TXT", "A", false},         {"A?C.*", "ABC.DOC", true},   {"A?C.*", "AC.DOC", false},
      {"A?C.*", "ABBC", false},      {"*.", "README", true},       {"*.", "README.TXT", false},
      {"*", "README", true},         {"*", "README.TXT", false},   {"AB?", "AB", true},
      {"AB?", "ABC", true},          {"AB?", "ABCD", false},       {"A*B.*", "AXXXB.C", true},
      {"A*B.*", "A.C", true},        {"*.T*", "A.TXT", true},      {"*.T*", "A.DOC", false},
      {"????????.???", "X.Y", true}, {"DOS", "DOS", true},         {"DOS", "DOSX", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kv::WildcardMatcher(c.pattern).matches(c.name), c.matches)
        << c.pattern << " against " << c.name;
  }
}

TEST(DosNames, CanonicalFormOrRefusal) {
  struct Case {
    const char* name;
    bool wildcards;
    const char* canonical;  // null: DOS refuses it
  };
  const Case cases[] = {
      {"readme.txt", false, "README.TXT"},
      {"ReadMe", false, "README"},
      {"NAME.", false, "NAME"},
      {"ABCDEFGH.IJK", false, "ABCDEFGH.IJK"},
      {"ABCDEFGHI.TXT", false, nullptr},
      {"ABC.TEXT", false, nullptr},
      {"A.B.C", false, nullptr},
      {"A+B.TXT", false, nullptr},
      {"A B.TXT", false, nullptr},
      {"A;B", false, nullptr},
      {".TXT", false, nullptr},
      {"", false, nullptr},
      {"A*.TXT", false, nullptr},
      {"a*.t?t", true, "A*.T?T"},
      {"$~!{}.#()", false, "$~!{}.#()"},
      {"caf\xc3\xa9", false, nullptr},
  };
  for (const auto& c : cases) {
    auto canonical = kv::canonicalDosName(c.name, c.wildcards);
    if (c.canonical == nullptr) {
      EXPECT_FALSE(canonical.has_value()) << c.name;
    } else {
      EXPECT_EQ(canonical.value_or("(refused)"), c.canonical) << c.name;
    }
  }
}

TEST(DosNames, TypedNamesAreCutAsDosCutThem) {
  struct Case {
    const char* typed;
    bool wildcards;
    const char* name;  // null: DOS refuses it
  };
  const Case cases[] = {
      {"letters.txt", false, "LETTERS.TXT"},
      {"ABCDEFGHIJ.TXT", false, "ABCDEFGH.TXT"},
      {"ABC.TEXT", false, "ABC.TEX"},
      {"VERYLONGNAME", false, "VERYLONG"},
      {"ABCDEFGHIJ*.T?XT", true, "ABCDEFGH.T?X"},
      {"A.B.C", false, nullptr},
      {"ABCDEFGHI+.TXT", false, nullptr},
      {"ABC.TX T", false, nullptr},
  };
  for (const auto& c : cases) {
    auto name = kv::dosNameAsTyped(c.typed, c.wildcards);
    if (c.name == nullptr) {
      EXPECT_FALSE(name.has_value()) << c.typed;
    } else {
      EXPECT_EQ(name.value_or("(refused)"), c.name) << c.typed;
    }
  }
}

TEST(DosNames, AliasesStableAndUnique) {
  // Host names in byte order, with the DOS name each is shown under.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {".bashrc", "BASHRC~1"},
      {"LONGNA~1.TXT", "LONGNA~1.TXT"},  // a real 8.3 name keeps its name
      {"README.TXT", "README.TXT"},
      {"a+b.txt", "A_B~1.TXT"},  // an alias always carries its ~N
      {"longname one.text", "LONGNA~1.TEX"},
      {"longname two.txt", "LONGNA~2.TXT"},  // ~1.TXT is taken
      {"readme.txt", "README~1.TXT"},        // same name in another case
      {"report.final.doc", "REPORT~1.DOC"},
      {"\xc3\xa9t\xc3\xa9.txt", "T~1.TXT"},
  };
  std::vector<std::string> hostNames;
  for (const auto& [host, dos] : expected) {
    hostNames.push_back(host);
  }
  std::vector<std::string> dosNames = kv::ShortNames::assign(hostNames);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(dosNames[i], expected[i].second) << expected[i].first;
  }
  // The same contents give the same aliases, and ten long names still get unique ones.
  EXPECT_EQ(kv::ShortNames::assign(hostNames), dosNames);
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) {
    many.push_back("long file name " + std::to_string(100 + i));
  }
  std::vector<std::string> aliases = kv::ShortNames::assign(many);
  EXPECT_EQ(aliases[0], "LONGFI~1");
  EXPECT_EQ(aliases[9], "LONGF~10");
  EXPECT_EQ(std::set<std::string>(aliases.begin(), aliases.end()).size(), aliases.size());
}

class DosPaths : public DosDrivesTest {};

TEST_F(DosPaths, ResolveInsideTheDrive) {
  makeDirectory("c/dos/util");
  makeDirectory("c/Games");
  startStandardDrives();
  struct Case {
    const char* change;   // chdir argument
    const char* current;  // _getdcwd of C: afterwards
    int result;
  };
  const Case cases[] = {
      {"C:\\DOS", "C:\\DOS", 0},
      {"util", "C:\\DOS\\UTIL", 0},
      {"..", "C:\\DOS", 0},
      {"..\\..\\..\\..", "C:\\", 0},
      {"C:\\..", "C:\\", 0},
      {"/dos/./UTIL/", "C:\\DOS\\UTIL", 0},
      {"\\games", "C:\\GAMES", 0},
      {"c:\\DOS\\..\\..\\GAMES", "C:\\GAMES", 0},
      {"\\NOWHERE", "C:\\GAMES", -1},
      {"\\DOS\\UTIL\\X", "C:\\GAMES", -1},
      {"\\D*S", "C:\\GAMES", -1},
      {"\\DOS.DIR.X", "C:\\GAMES", -1},
      {"", "C:\\GAMES", -1},
      {"C:", "C:\\GAMES", 0},
      {"C:\\", "C:\\", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::chdir(c.change), c.result) << c.change;
    char current[80];
    ASSERT_NE(dos::_getdcwd(3, current, sizeof current), nullptr);
    EXPECT_STREQ(current, c.current) << c.change;
  }
  // Nothing above the root is reachable, whatever the path says.
  writeHostFile("secret.txt", 3);
  struct dos::stat status;
  EXPECT_EQ(dos::stat("C:\\..\\SECRET.TXT", &status), -1);
  EXPECT_EQ(dos::stat("C:\\..\\C\\..\\SECRET.TXT", &status), -1);
}

// A way into a directory walked before is walked again once the host has
// changed a directory on it: renamed, moved away or taken away.
TEST_F(DosPaths, AWayWalkedBeforeSeesTheHostsChangesOnIt) {
  writeHostFile("c/SUB/DEEP/A.TXT", 1);
  writeHostFile("c/TOP/MID/B.TXT", 2);
  startStandardDrives();
  // The size of the file a path names, each time asked twice; -1 for none.
  auto sizeOf = [](const char* path) {
    long sizes[2];
    for (long& size : sizes) {
      struct dos::stat status;
      size = dos::stat(path, &status) == 0 ? statSize(status) : -1;
    }
    EXPECT_EQ(sizes[0], sizes[1]) << path;
    return sizes[1];
  };
  EXPECT_EQ(sizeOf("C:\\SUB\\DEEP\\A.TXT"), 1);
  EXPECT_EQ(sizeOf("C:\\TOP\\MID\\B.TXT"), 2);
  fs::rename(host("c/SUB/DEEP"), host("c/SUB/GONE"));
  EXPECT_EQ(sizeOf("C:\\SUB\\DEEP\\A.TXT"), -1);
  EXPECT_EQ(sizeOf("C:\\SUB\\GONE\\A.TXT"), 1);
  fs::rename(host("c/SUB"), host("c/OLD"));
  EXPECT_EQ(sizeOf("C:\\SUB\\GONE\\A.TXT"), -1);
  EXPECT_EQ(sizeOf("C:\\OLD\\GONE\\A.TXT"), 1);
  fs::remove_all(host("c/TOP"));
  EXPECT_EQ(sizeOf("C:\\TOP\\MID\\B.TXT"), -1);
  EXPECT_EQ(sizeOf("C:\\OLD\\GONE\\A.TXT"), 1);
}

TEST_F(DosPaths, ChdirOnAnotherDriveKeepsTheCurrentDrive) {
  makeDirectory("c/work");
  startStandardDrives();
  makeDirectory("boxa/DISK01/sub");
  EXPECT_EQ(dos::_getdrive(), 3);
  EXPECT_EQ(dos::chdir("A:\\SUB"), 0);
  EXPECT_EQ(dos::_getdrive(), 3);
  char text[80];
  EXPECT_STREQ(dos::_getdcwd(1, text, sizeof text), "A:\\SUB");
  EXPECT_STREQ(dos::getcwd(text, sizeof text), "C:\\");
  // Relative paths on A: start from A:'s own current directory.
  writeHostFile("boxa/DISK01/sub/f.txt", 5);
  unsigned attributes = 0;
  EXPECT_EQ(dos::_dos_getfileattr("A:F.TXT", &attributes), 0u);
  // The buffer length cuts the text.
  EXPECT_STREQ(dos::_getdcwd(1, text, 4), "A:\\");
}

TEST_F(DosPaths, NamesAndAliasesOpenTheHostFiles) {
  writeHostFile("c/Mixed.Txt", 4, 'm');
  writeHostFile("c/a much longer name.text", 6, 'l');
  startStandardDrives();
  for (const char* name : {"C:\\MIXED.TXT", "c:\\mixed.txt", "C:/Mixed.TXT", "C:\\AMUCHL~1.TEX"}) {
    struct dos::stat status;
    ASSERT_EQ(dos::stat(name, &status), 0) << name;
  }
  int handle = -1;
  ASSERT_EQ(dos::_dos_open("C:\\AMUCHL~1.TEX", 0, &handle), 0u);
  char bytes[8] = {};
  unsigned read = 0;
  EXPECT_EQ(dos::_dos_read(handle, bytes, sizeof bytes, &read), 0u);
  EXPECT_EQ(std::string(bytes, read), "llllll");
  dos::_dos_close(handle);
  EXPECT_EQ(dos::remove("C:\\AMUCHL~1.TEX"), 0);
  EXPECT_FALSE(hostExists("c/a much longer name.text"));
  // A name DOS creates is stored upper case, a long one cut to 8.3 as DOS cut
  // it; one DOS refuses is refused.
  ASSERT_EQ(dos::_dos_creatnew("C:\\new.txt", 0, &handle), 0u);
  dos::_dos_close(handle);
  EXPECT_TRUE(hostExists("c/NEW.TXT"));
  ASSERT_EQ(dos::_dos_creatnew("C:\\TOOLONGNAME.TEXT", 0, &handle), 0u);
  dos::_dos_close(handle);
  EXPECT_TRUE(hostExists("c/TOOLONGN.TEX"));
  for (const char* bad : {"C:\\A.B.C", "C:\\A+B", "C:\\EXT.L+NG"}) {
    EXPECT_EQ(dos::_dos_creatnew(bad, 0, &handle), 3u) << bad;
    EXPECT_EQ(dos::_doserrno, 3);
  }
  EXPECT_EQ(dos::mkdir("C:\\BAD:DIR"), -1);
}

// The first bytes of a file opened under a DOS name, or "" when it is not found.
std::string contentsOf(const char* path) {
  int handle = -1;
  if (dos::_dos_open(path, 0, &handle) != 0) {
    return "";
  }
  char bytes[8] = {};
  unsigned read = 0;
  dos::_dos_read(handle, bytes, sizeof bytes, &read);
  dos::_dos_close(handle);
  return std::string(bytes, read);
}

// A name taken from a listing keeps naming the file it named, whatever the host
// adds beside it, and names nothing once that file has gone.
TEST_F(DosPaths, NamesHandedOutKeepTheirFiles) {
  writeHostFile("c/Long File B.txt", 1, 'b');
  writeHostFile("c/readme.txt", 1, 'r');
  startStandardDrives();
  EXPECT_EQ(contentsOf("C:\\LONGFI~1.TXT"), "b");
  EXPECT_EQ(contentsOf("C:\\README.TXT"), "r");
  writeHostFile("c/Long File A.txt", 1, 'a');
  writeHostFile("c/README.TXT", 1, 'R');
  struct Case {
    const char* dosName;
    const char* contents;
  };
  const Case cases[] = {
      {"C:\\LONGFI~1.TXT", "b"},
      {"C:\\LONGFI~2.TXT", "a"},
      {"C:\\README.TXT", "r"},
      {"C:\\README~1.TXT", "R"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(contentsOf(c.dosName), c.contents) << c.dosName;
  }
  EXPECT_EQ(dos::remove("C:\\LONGFI~1.TXT"), 0);
  EXPECT_FALSE(hostExists("c/Long File B.txt"));
  EXPECT_TRUE(hostExists("c/Long File A.txt"));
  // The name of a file that has gone is taken by no other.
  writeHostFile("c/Long File C.txt", 1, 'c');
  fs::remove(host("c/readme.txt"));
  EXPECT_EQ(contentsOf("C:\\LONGFI~1.TXT"), "");
  EXPECT_EQ(contentsOf("C:\\LONGFI~3.TXT"), "c");
  EXPECT_EQ(contentsOf("C:\\README.TXT"), "");
  // Unless a program makes a file under it: then it names that one.
  int handle = -1;
  ASSERT_EQ(dos::_dos_creatnew("C:\\LONGFI~1.TXT", 0, &handle), 0u);
  unsigned written = 0;
  dos::_dos_write(handle, "n", 1, &written);
  dos::_dos_close(handle);
  EXPECT_EQ(contentsOf("C:\\LONGFI~1.TXT"), "n");
  EXPECT_EQ(contentsOf("C:\\LONGFI~2.TXT"), "a");
}

// However many names a directory keeps, far more than its first slots hold,
// each is found again, and one directory's names are not another's.
TEST_F(DosPaths, KeptNamesOfCrowdedDirectoriesStayTheirOwn) {
  startStandardDrives();
  kv::Machine::Lock lock(kv::Machine::instance());
  kv::KeptNames first(1, 1);
  kv::KeptNames second(1, 2);
  constexpr int kNames = 5000;
  for (int i = 0; i < kNames; ++i) {
    const std::string host = "host name " + std::to_string(i);
    ASSERT_TRUE(first.keep(host, "F" + std::to_string(i)));
    ASSERT_TRUE(second.keep(host, "S" + std::to_string(i)));
  }
  for (int i = 0; i < kNames; ++i) {
    const std::string host = "host name " + std::to_string(i);
    EXPECT_EQ(first.dosNameOf(host), "F" + std::to_string(i));
    EXPECT_EQ(second.dosNameOf(host), "S" + std::to_string(i));
    EXPECT_TRUE(first.taken("F" + std::to_string(i)));
    EXPECT_FALSE(first.taken("S" + std::to_string(i)));
  }
  EXPECT_EQ(first.dosNameOf("host name " + std::to_string(kNames)), std::nullopt);
}

// Another program of the machine gives the names its parent handed out.
TEST_F(DosPaths, EveryProgramOfTheMachineGivesTheSameNames) {
  writeHostFile("c/Long File B.txt", 1, 'b');
  startStandardDrives();
  EXPECT_EQ(contentsOf("C:\\LONGFI~1.TXT"), "b");
  writeHostFile("c/Long File A.txt", 1, 'a');
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("KV_DOSFS_CHILD", "1", 1);
    const char* self = "/proc/self/exe";
    ::execl(self, self, "--gtest_filter=DosPathsChild.*", nullptr);
    ::_exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(hostExists("c/Long File B.txt"));
  EXPECT_TRUE(hostExists("c/Long File A.txt"));
}

TEST(DosPathsChild, RemovesTheFileItsParentListed) {
  if (std::getenv("KV_DOSFS_CHILD") == nullptr) {
    GTEST_SKIP() << "runs as the child of EveryProgramOfTheMachineGivesTheSameNames";
  }
  ASSERT_FALSE(kv::Machine::instance().created());
  ASSERT_EQ(contentsOf("C:\\LONGFI~2.TXT"), "a");
  ASSERT_EQ(dos::remove("C:\\LONGFI~1.TXT"), 0);
}

TEST_F(DosPaths, TooLongPathsAreNotFound) {
  startStandardDrives();
  // Seven levels of 8 characters: "\AAAAAAAA\..." reaches 63 characters.
  std::string path = "C:";
  for (int level = 0; level < 7; ++level) {
    path += "\\" + std::string(8, static_cast<char>('A' + level));
    ASSERT_EQ(dos::mkdir(path.c_str()), 0) << path;
  }
  EXPECT_EQ(dos::chdir(path.c_str()), 0);
  EXPECT_EQ(dos::mkdir((path + "\\X").c_str()), -1);  // the directory would pass 64
  int handle = -1;
  ASSERT_EQ(dos::_dos_creatnew((path + "\\FILE.TXT").c_str(), 0, &handle), 0u);
  dos::_dos_close(handle);
  EXPECT_EQ(dos::_dos_creatnew((path + "\\X\\FILE.TXT").c_str(), 0, &handle), 3u);
}

}  // namespace
}  // namespace dosfstest

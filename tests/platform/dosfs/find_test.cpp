#include "tests/platform/dosfs/dosfs_test_support.h"
// The machine's own headers after the host's.
#include <fcntl.h>
#include <utime.h>

#include <ctime>
#include <functional>

#include "platform/dosfs/host_path_resolver.h"

namespace dosfstest {
namespace {

class DosFind : public DosDrivesTest {
 protected:
  // Every name a search returns, in order.
  static std::vector<std::string> found(const char* pattern, unsigned mask) {
    std::vector<std::string> names;
    dos::find_t result;
    for (unsigned status = dos::_dos_findfirst(pattern, mask, &result); status == 0;
         status = dos::_dos_findnext(&result)) {
      names.push_back(result.name);
    }
    return names;
  }

  void setAttributes(const char* path, unsigned attributes) {
    ASSERT_EQ(dos::_dos_setfileattr(path, attributes), 0u) << path;
  }
};

using Names = std::vector<std::string>;

TEST_F(DosFind, SubDirectoryGivesDotEntriesFirstThenNames) {
  writeHostFile("c/work/zeta.txt", 1);
  writeHostFile("c/work/Alpha.txt", 1);
  writeHostFile("c/work/mid", 1);
  makeDirectory("c/work/inner");
  startStandardDrives();
  EXPECT_EQ(found("C:\\WORK\\*.*", 0x10),
            (Names{".", "..", "ALPHA.TXT", "INNER", "MID", "ZETA.TXT"}));
  EXPECT_EQ(found("C:\\WORK\\*.*", 0x00), (Names{"ALPHA.TXT", "MID", "ZETA.TXT"}));
  EXPECT_EQ(found("C:\\*.*", 0x10), (Names{"WORK"}));  // the root has no dot entries
  EXPECT_EQ(found("C:\\WORK\\*.", 0x10), (Names{".", "..", "INNER", "MID"}));
  dos::find_t result;
  EXPECT_EQ(dos::_dos_findfirst("C:\\WORK\\*.DOC", 0x37, &result), 18u);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(dos::_dos_findfirst("C:\\NOWHERE\\*.*", 0x37, &result), 3u);
  EXPECT_EQ(dos::_dos_findfirst("Q:\\*.*", 0x37, &result), 15u);
}

TEST_F(DosFind, MaskDecidesHiddenSystemDirectoryAndLabel) {
  makeDirectory("tree/Label Name Long");
  for (const char* name : {"NORMAL.TXT", "RO.TXT", "ARCH.TXT", "HID.TXT", "SYS.TXT", ".profile"}) {
    writeHostFile(std::string("tree/Label Name Long/") + name, 10);
  }
  makeDirectory("tree/Label Name Long/SUB");
  makeDirectory("tree/Label Name Long/HIDDIR");
  startMachine("C=" + host("tree/Label Name Long"));
  setAttributes("C:\\RO.TXT", 0x01);
  setAttributes("C:\\ARCH.TXT", 0x20);
  setAttributes("C:\\HID.TXT", 0x02);
  setAttributes("C:\\SYS.TXT", 0x04);
  setAttributes("C:\\HIDDIR", 0x02);
  struct Case {
    unsigned mask;
    Names names;
  };
  const Case cases[] = {
      {0x00, {"ARCH.TXT", "NORMAL.TXT", "RO.TXT"}},
      {0x01, {"ARCH.TXT", "NORMAL.TXT", "RO.TXT"}},
      {0x02, {"ARCH.TXT", "HID.TXT", "NORMAL.TXT", "PROFIL~1", "RO.TXT"}},
      {0x04, {"ARCH.TXT", "NORMAL.TXT", "RO.TXT", "SYS.TXT"}},
      {0x10, {"ARCH.TXT", "NORMAL.TXT", "RO.TXT", "SUB"}},
      {0x12, {"ARCH.TXT", "HID.TXT", "HIDDIR", "NORMAL.TXT", "PROFIL~1", "RO.TXT", "SUB"}},
      {0x27, {"ARCH.TXT", "HID.TXT", "NORMAL.TXT", "PROFIL~1", "RO.TXT", "SYS.TXT"}},
      {0x08, {"LABELNAM.ELO"}},
      {0x0A, {"ARCH.TXT", "HID.TXT", "NORMAL.TXT", "PROFIL~1", "RO.TXT"}},
      // The high byte: attributes each entry must have.
      {0x1010, {"SUB"}},
      {0x1212, {"HIDDIR"}},
      {0x0227, {"HID.TXT", "PROFIL~1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(found("C:\\*.*", c.mask), c.names) << "mask " << c.mask;
  }
  dos::find_t result;
  ASSERT_EQ(dos::_dos_findfirst("C:\\*.*", 0x08, &result), 0u);
  EXPECT_EQ(result.attrib, 0x08);
  ASSERT_EQ(dos::_dos_findfirst("C:\\PROFIL~1", 0x02, &result), 0u);
  EXPECT_EQ(result.attrib, 0x02);                   // a host dot-file reads hidden
  EXPECT_EQ(found("C:\\SUB\\*.*", 0x08), Names{});  // the label lives in the root only
}

TEST_F(DosFind, ResultCarriesSizeTimeAndAttributes) {
  writeHostFile("c/data.bin", 70000);
  writeHostFile("c/old.txt", 1);
  startStandardDrives();
  std::tm when{};
  when.tm_year = 1994 - 1900;
  when.tm_mon = 6;  // July
  when.tm_mday = 14;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 31;
  when.tm_isdst = -1;
  utimbuf times{std::mktime(&when), std::mktime(&when)};
  ASSERT_EQ(::utime(host("c/data.bin").c_str(), &times), 0);
  utimbuf ancient{315532799 - 86400 * 400, 315532799 - 86400 * 400};  // 1978
  ASSERT_EQ(::utime(host("c/old.txt").c_str(), &ancient), 0);
  ASSERT_EQ(dos::_dos_setfileattr("C:\\DATA.BIN", 0x21), 0u);
  dos::find_t result;
  ASSERT_EQ(dos::_dos_findfirst("C:\\DATA.BIN", 0x27, &result), 0u);
  EXPECT_EQ(std::uint32_t{result.size}, 70000u);  // copies: the members are packed
  EXPECT_EQ(result.attrib, 0x21);
  EXPECT_EQ(unsigned{result.wr_date}, ((1994 - 1980) << 9) | (7 << 5) | 14);
  EXPECT_EQ(unsigned{result.wr_time}, (13 << 11) | (45 << 5) | 15);
  ASSERT_EQ(dos::_dos_findfirst("C:\\OLD.TXT", 0x27, &result), 0u);
  EXPECT_EQ(unsigned{result.wr_date}, (1u << 5) | 1u);  // before 1980 shows 1980-01-01
  EXPECT_EQ(unsigned{result.wr_time}, 0u);
  // The layout of the disk transfer area.
  EXPECT_EQ(offsetof(dos::find_t, attrib), 21u);
  EXPECT_EQ(offsetof(dos::find_t, name), 30u);
}

TEST_F(DosFind, SearchesInterleaveAndRunThroughTheTransferArea) {
  for (const char* name : {"A1", "A2", "A3"}) {
    writeHostFile(std::string("c/") + name, 1);
  }
  for (const char* name : {"B1", "B2"}) {
    writeHostFile(std::string("c/sub/") + name, 1);
  }
  startStandardDrives();
  dos::find_t first;
  dos::find_t second;
  ASSERT_EQ(dos::_dos_findfirst("C:\\A*", 0, &first), 0u);
  ASSERT_EQ(dos::_dos_findfirst("C:\\SUB\\B*", 0, &second), 0u);
  EXPECT_STREQ(first.name, "A1");
  EXPECT_STREQ(second.name, "B1");
  ASSERT_EQ(dos::_dos_findnext(&first), 0u);
  ASSERT_EQ(dos::_dos_findnext(&second), 0u);
  EXPECT_STREQ(first.name, "A2");
  EXPECT_STREQ(second.name, "B2");
  EXPECT_EQ(dos::_dos_findnext(&second), 18u);
  ASSERT_EQ(dos::_dos_findnext(&first), 0u);
  EXPECT_STREQ(first.name, "A3");
  EXPECT_EQ(dos::_dos_findnext(&first), 18u);

  // Find-next through interrupt 21h works on the disk transfer area.
  dos::REGS in{};
  dos::REGS out{};
  in.h.ah = 0x2F;
  dos::intdos(&in, &out);
  EXPECT_EQ(out.x.cflag, 0);
  dos::find_t* area = dos::_dos_getdta();
  ASSERT_EQ(dos::_dos_findfirst("C:\\A*", 0, area), 0u);
  Names names{area->name};
  in.h.ah = 0x4F;
  for (dos::intdos(&in, &out); out.x.ax == 0 && out.x.cflag == 0; dos::intdos(&in, &out)) {
    names.push_back(area->name);
  }
  EXPECT_EQ(names, (Names{"A1", "A2", "A3"}));
  EXPECT_EQ(out.x.ax, 18);
}

// A search goes on however many others a program has left open, as DOS kept
// each one in the program's own find_t.
TEST_F(DosFind, AnyNumberOfSearchesStayOpen) {
  constexpr int kOpen = 70;
  for (int i = 0; i < kOpen; ++i) {
    writeHostFile("c/d" + std::to_string(i) + "/a", 1);
    writeHostFile("c/d" + std::to_string(i) + "/b", 1);
  }
  startStandardDrives();
  std::vector<dos::find_t> areas(kOpen);
  for (int i = 0; i < kOpen; ++i) {
    std::string pattern = "C:\\D" + std::to_string(i) + "\\*.*";
    ASSERT_EQ(dos::_dos_findfirst(pattern.c_str(), 0, &areas[i]), 0u) << pattern;
  }
  for (int i = 0; i < kOpen; ++i) {
    ASSERT_EQ(dos::_dos_findnext(&areas[i]), 0u) << i;
    EXPECT_STREQ(areas[i].name, "B");
    EXPECT_EQ(dos::_dos_findnext(&areas[i]), 18u);
  }

  // A walk that counts a directory's sub-directories first and leaves each
  // search once it has met the last of them, as a tree drawing does, meets
  // every directory, wide and deep.
  std::string chain = "c/deep";
  for (int level = 0; level < 25; ++level) {
    chain += "/l";
    makeDirectory(chain);
  }
  auto isDirectory = [](const dos::find_t& found) {
    return (found.attrib & 0x10) != 0 && found.name[0] != '.';
  };
  std::function<int(const std::string&)> walk = [&](const std::string& directory) {
    std::string pattern = directory + "\\*.*";
    int below = 0;
    dos::find_t found;
    for (unsigned more = dos::_dos_findfirst(pattern.c_str(), 0x10, &found); more == 0;
         more = dos::_dos_findnext(&found)) {
      below += isDirectory(found) ? 1 : 0;
    }
    int met = 0;
    int count = 0;
    for (unsigned more = dos::_dos_findfirst(pattern.c_str(), 0x10, &found);
         more == 0 && met < below; more = dos::_dos_findnext(&found)) {
      if (isDirectory(found)) {
        ++met;
        count += 1 + walk(directory + "\\" + found.name);
      }
    }
    return count;
  };
  EXPECT_EQ(walk("C:"), kOpen + 1 + 25);
}

// What the host does to a directory shows at the next find, however soon,
// in this process and after a forked copy of it has looked at the directory.
TEST_F(DosFind, HostChangesShowAtOnce) {
  writeHostFile("c/dir/a1", 1);
  startStandardDrives();
  EXPECT_EQ(found("C:\\DIR\\*.*", 0x10), (Names{".", "..", "A1"}));
  writeHostFile("c/dir/a2", 1);
  fs::rename(host("c/dir/a1"), host("c/dir/b1"));
  makeDirectory("c/dir/sub");
  EXPECT_EQ(found("C:\\DIR\\*.*", 0x10), (Names{".", "..", "A2", "B1", "SUB"}));
  fs::remove(host("c/dir/a2"));
  EXPECT_EQ(found("C:\\DIR\\*.*", 0), (Names{"B1"}));

  writeHostFile("c/dir/c1", 1);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::_exit(found("C:\\DIR\\*.*", 0) == Names{"B1", "C1"} ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(found("C:\\DIR\\*.*", 0), (Names{"B1", "C1"}));
}

// A process that ends watching directories leaves nothing of its own open
// behind: once it has been waited for, its pipe reads the end.
TEST_F(DosFind, EndingWhileWatchingKeepsNothingOpen) {
  writeHostFile("c/dir/a1", 1);
  startStandardDrives();
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ends[0]);
    std::exit(found("C:\\DIR\\*.*", 0) == Names{"A1"} ? 0 : 1);
  }
  ::close(ends[1]);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(::fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  char byte = 0;
  EXPECT_EQ(::read(ends[0], &byte, 1), 0);
  ::close(ends[0]);
}

// A walk through more directories than are remembered at once still sees
// the host's changes in each, forgotten or remembered, and a find of
// directories alone made then still gives them all.
TEST_F(DosFind, WalkBeyondWhatIsRememberedSeesHostChanges) {
  constexpr int kDirectories = 4200;
  for (int i = 0; i < kDirectories; ++i) {
    makeDirectory("c/d" + std::to_string(i));
  }
  startStandardDrives();
  auto pattern = [](int i) { return "C:\\D" + std::to_string(i) + "\\*.*"; };
  for (int i = 0; i < kDirectories; ++i) {
    ASSERT_EQ(found(pattern(i).c_str(), 0), Names{}) << i;
  }
  EXPECT_EQ(found("C:\\*.*", 0x1010).size(), static_cast<std::size_t>(kDirectories));
  for (int i : {0, kDirectories - 1}) {
    writeHostFile("c/d" + std::to_string(i) + "/a", 1);
    EXPECT_EQ(found(pattern(i).c_str(), 0), Names{"A"}) << i;
  }
}

// A find of directories alone reads their listings ahead for the walk: what
// the host does in them before the walk comes shows, and hidden ones stay
// hidden.
TEST_F(DosFind, DirectoriesReadAheadFollowTheHost) {
  makeDirectory("c/top/shown");
  makeDirectory("c/top/hidden");
  writeHostFile("c/top/file.txt", 1);
  startStandardDrives();
  const bool attributesKept =
      ::setxattr(host("c/top/hidden").c_str(), "user.DOSATTRIB", "0x02", 4, 0) == 0;
  EXPECT_EQ(found("C:\\TOP\\*.*", 0x1012), (Names{".", "..", "HIDDEN", "SHOWN"}));
  if (attributesKept) {
    EXPECT_EQ(found("C:\\TOP\\*.*", 0x1010), (Names{".", "..", "SHOWN"}));
  }
  writeHostFile("c/top/shown/new.txt", 1);
  makeDirectory("c/top/hidden/sub");
  EXPECT_EQ(found("C:\\TOP\\SHOWN\\*.*", 0), Names{"NEW.TXT"});
  EXPECT_EQ(found("C:\\TOP\\HIDDEN\\*.*", 0x1010), (Names{".", "..", "SUB"}));
}

// More news of the host than one read of the watch takes: all of it shows.
TEST_F(DosFind, ManyHostChangesAtOnceAllShow) {
  writeHostFile("c/dir/a1", 1);
  startStandardDrives();
  EXPECT_EQ(found("C:\\DIR\\*.*", 0), (Names{"A1"}));
  for (int i = 0; i < 300; i++) {
    writeHostFile("c/dir/f" + std::to_string(i) + ".txt", 1);
  }
  EXPECT_EQ(found("C:\\DIR\\*.*", 0).size(), 301u);
}

// A directory the host moves away takes what was known of the directories
// below it along: a fresh one made at its old path shows its own names,
// whichever directory on the way was moved, the drive's root or one above it.
TEST_F(DosFind, FreshDirectoryInPlaceOfAMovedOneShowsItsOwnNames) {
  for (const char* moved : {"top/c/SUB", "top/c/SUB/DEEP", "top/c", "top"}) {
    SCOPED_TRACE(moved);
    fs::remove_all(host("top"));
    fs::remove_all(host("old"));
    writeHostFile("top/c/SUB/DEEP/OLD.TXT", 1);
    startMachine("C=" + host("top/c"));
    ASSERT_EQ(found("C:\\SUB\\DEEP\\*.*", 0), Names{"OLD.TXT"});
    fs::rename(host(moved), host("old"));
    writeHostFile("top/c/SUB/DEEP/NEW.TXT", 2);
    EXPECT_EQ(found("C:\\SUB\\DEEP\\*.*", 0), Names{"NEW.TXT"});
    EXPECT_EQ(found("C:\\SUB\\*.*", 0x10), (Names{".", "..", "DEEP"}));
  }
}

// The machine's own changes show in the listing it holds, and so do the
// host's made between them, every name keeping the name it was shown under.
TEST_F(DosFind, OwnAndHostChangesMeetInTheHeldListing) {
  writeHostFile("c/dir/long name one.txt", 1);
  writeHostFile("c/dir/long name two.txt", 1);
  startStandardDrives();
  EXPECT_EQ(found("C:\\DIR\\*.*", 0), (Names{"LONGNA~1.TXT", "LONGNA~2.TXT"}));
  int handle = -1;
  ASSERT_EQ(dos::_dos_creatnew("C:\\DIR\\NEW.TXT", 0, &handle), 0u);
  writeHostFile("c/dir/long name three.txt", 1);
  dos::_dos_close(handle);
  ASSERT_EQ(dos::rename("C:\\DIR\\LONGNA~1.TXT", "C:\\DIR\\KEPT.TXT"), 0);
  fs::rename(host("c/dir/long name two.txt"), host("c/dir/moved.txt"));
  ASSERT_EQ(dos::mkdir("C:\\DIR\\SUB"), 0);
  ASSERT_EQ(dos::remove("C:\\DIR\\NEW.TXT"), 0);
  const Names afterOwn{".", "..", "KEPT.TXT", "LONGNA~3.TXT", "MOVED.TXT", "SUB"};
  EXPECT_EQ(found("C:\\DIR\\*.*", 0x10), afterOwn);
  EXPECT_TRUE(hostExists("c/dir/KEPT.TXT"));
  EXPECT_FALSE(hostExists("c/dir/NEW.TXT"));

  // The host undoes what the machine did.
  fs::remove(host("c/dir/KEPT.TXT"));
  fs::remove(host("c/dir/SUB"));
  writeHostFile("c/dir/NEW.TXT", 1);
  const Names afterHost{"LONGNA~3.TXT", "MOVED.TXT", "NEW.TXT"};
  EXPECT_EQ(found("C:\\DIR\\*.*", 0x10),
            (Names{".", "..", "LONGNA~3.TXT", "MOVED.TXT", "NEW.TXT"}));
  // A listing read afresh gives the same names.
  kv::HostPathResolver::forgetAll();
  EXPECT_EQ(found("C:\\DIR\\*.*", 0), afterHost);
}

// The time of . follows its directory, set by the host or moved by a file
// made in it, by the host or by the machine, also in a directory the machine
// had only looked into for a name it does not hold.
TEST_F(DosFind, DirectoryTimeFollowsTheHost) {
  makeDirectory("c/dir");
  makeDirectory("c/other");
  startStandardDrives();
  auto dotDate = [](const char* pattern = "C:\\DIR\\*.*") {
    dos::find_t result;
    EXPECT_EQ(dos::_dos_findfirst(pattern, 0x10, &result), 0u);
    EXPECT_STREQ(result.name, ".");
    return unsigned{result.wr_date};
  };
  auto setHostDate = [this](int year, const char* directory = "c/dir") {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = 6;
    when.tm_mday = 14;
    when.tm_hour = 12;
    when.tm_isdst = -1;
    const std::time_t then = std::mktime(&when);
    utimbuf times{then, then};
    ::utime(host(directory).c_str(), &times);
    return static_cast<unsigned>(((year - 1980) << 9) | (7 << 5) | 14);
  };
  EXPECT_EQ(dotDate(), setHostDate(1994));
  EXPECT_EQ(dotDate(), setHostDate(1995));
  const unsigned old = setHostDate(1996);
  EXPECT_EQ(dotDate(), old);
  writeHostFile("c/dir/HOST.TXT", 1);
  EXPECT_NE(dotDate(), old);
  EXPECT_EQ(dotDate(), setHostDate(1997));
  int handle = -1;
  ASSERT_EQ(dos::_dos_creatnew("C:\\DIR\\OWN.TXT", 0, &handle), 0u);
  dos::_dos_close(handle);
  EXPECT_NE(dotDate(), static_cast<unsigned>(((1997 - 1980) << 9) | (7 << 5) | 14));

  EXPECT_NE(dos::_dos_open("C:\\OTHER\\NONE.TXT", kOpenRead, &handle), 0u);
  const unsigned set = setHostDate(1993, "c/other");
  EXPECT_EQ(dotDate("C:\\OTHER\\*.*"), set);
}

// Attributes changed on the host, by another program or by hand, show at the next find.
TEST_F(DosFind, HostAttributeChangesShowAtOnce) {
  writeHostFile("c/FILE.TXT", 1);
  startStandardDrives();
  auto attributesFound = [] {
    dos::find_t result;
    EXPECT_EQ(dos::_dos_findfirst("C:\\FILE.TXT", 0x37, &result), 0u);
    return static_cast<unsigned>(static_cast<unsigned char>(result.attrib));
  };
  EXPECT_EQ(attributesFound(), 0u);
  if (::setxattr(host("c/FILE.TXT").c_str(), "user.DOSATTRIB", "0x02", 4, 0) != 0) {
    GTEST_SKIP() << "the host keeps no extended attributes here";
  }
  EXPECT_EQ(attributesFound(), 0x02u);
  ::chmod(host("c/FILE.TXT").c_str(), 0444);
  EXPECT_EQ(attributesFound(), 0x03u);
  ::removexattr(host("c/FILE.TXT").c_str(), "user.DOSATTRIB");
  EXPECT_EQ(attributesFound(), 0x01u);
  // A file put in the place of another is read afresh.
  fs::remove(host("c/FILE.TXT"));
  writeHostFile("c/FILE.TXT", 1);
  EXPECT_EQ(attributesFound(), 0u);
}

// What the host changes of a file a find has already reported, without
// touching its directory's names, shows at the next find; so does a change
// made through a second name the file has in another directory.
TEST_F(DosFind, HostDetailChangesShowAtOnce) {
  struct Change {
    const char* what;
    std::function<void(const std::string& file)> make;
    std::uint32_t size;
    unsigned attributes;
    unsigned date;            // 0: not looked at
    bool secondName = false;  // the file has another name, elsewhere, from the start
  };
  std::tm when{};
  when.tm_year = 1994 - 1900;
  when.tm_mon = 6;  // July
  when.tm_mday = 14;
  when.tm_hour = 12;
  when.tm_isdst = -1;
  const std::time_t then = std::mktime(&when);
  const unsigned thenDate = ((1994 - 1980) << 9) | (7 << 5) | 14;
  const std::string elsewhere = host("other");
  const std::vector<Change> changes = {
      {"appended", [](const std::string& f) { std::ofstream(f, std::ios::app) << "more"; }, 8, 0,
       0},
      {"truncated", [](const std::string& f) { fs::resize_file(f, 1); }, 1, 0, 0},
      {"time set",
       [then](const std::string& f) {
         utimbuf times{then, then};
         ::utime(f.c_str(), &times);
       },
       4, 0, thenDate},
      {"made read-only", [](const std::string& f) { ::chmod(f.c_str(), 0444); }, 4, 0x01, 0},
      {"written through its name elsewhere",
       [elsewhere](const std::string&) { std::ofstream(elsewhere, std::ios::app) << "far"; }, 7, 0,
       0, true},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    fs::remove(elsewhere);
    writeHostFile("c/dir/FILE.TXT", 4);
    writeHostFile("c/dir/KEEP.TXT", 2);
    if (change.secondName) {
      fs::create_hard_link(host("c/dir/FILE.TXT"), elsewhere);
    }
    startStandardDrives();
    dos::find_t result;
    ASSERT_EQ(dos::_dos_findfirst("C:\\DIR\\*.*", 0x27, &result), 0u);
    ASSERT_EQ(dos::_dos_findnext(&result), 0u);
    change.make(host("c/dir/FILE.TXT"));
    ASSERT_EQ(dos::_dos_findfirst("C:\\DIR\\*.*", 0x27, &result), 0u);
    EXPECT_STREQ(result.name, "FILE.TXT");
    EXPECT_EQ(std::uint32_t{result.size}, change.size);
    EXPECT_EQ(unsigned{static_cast<unsigned char>(result.attrib)}, change.attributes);
    if (change.date != 0) {
      EXPECT_EQ(unsigned{result.wr_date}, change.date);
    }
    ASSERT_EQ(dos::_dos_findnext(&result), 0u);
    EXPECT_EQ(std::uint32_t{result.size}, 2u);
    ::chmod(host("c/dir/FILE.TXT").c_str(), 0644);
    fs::remove(host("c/dir/FILE.TXT"));
  }
}

TEST_F(DosFind, LinksAreFollowedButNeverRoundInACircle) {
  makeDirectory("c/top/inner");
  makeDirectory("elsewhere");
  writeHostFile("elsewhere/far.txt", 1);
  startStandardDrives();
  fs::create_directory_symlink(host("c/top"), host("c/top/inner/uplink"));
  fs::create_directory_symlink(host("c"), host("c/rootlink"));
  fs::create_directory_symlink(host("elsewhere"), host("c/top/outlink"));
  fs::create_symlink(host("nothing"), host("c/top/dangling"));
  fs::create_symlink(host("elsewhere/far.txt"), host("c/top/filelink"));
  EXPECT_EQ(found("C:\\TOP\\*.*", 0x10), (Names{".", "..", "FILELINK", "INNER", "OUTLINK"}));
  EXPECT_EQ(found("C:\\TOP\\INNER\\*.*", 0x10), (Names{".", ".."}));
  EXPECT_EQ(found("C:\\*.*", 0x10), (Names{"TOP"}));
  EXPECT_EQ(found("C:\\TOP\\OUTLINK\\*.*", 0), (Names{"FAR.TXT"}));
  EXPECT_EQ(dos::chdir("C:\\TOP\\INNER\\UPLINK"), -1);
}

// A diskette may come from anywhere: a link on it leading off it shows as
// absent, so nothing done on the diskette touches what lies outside.
TEST_F(DosFind, LinksOffADisketteAreNotFollowed) {
  writeHostFile("home/mine.txt", 4, 'm');
  makeDirectory("home/docs");
  writeHostFile("boxa/DISK01/sub/inside.txt", 2, 'i');
  startStandardDrives();
  const std::string disk = host("boxa/DISK01");
  fs::create_symlink(host("home/mine.txt"), disk + "/MINE.TXT");
  fs::create_symlink("../../home/mine.txt", disk + "/REL.TXT");
  fs::create_directory_symlink(host("home"), disk + "/home");
  fs::create_directory_symlink("/", disk + "/top");
  fs::create_directory_symlink("..", disk + "/box");
  fs::create_symlink("sub/inside.txt", disk + "/near.txt");
  fs::create_directory_symlink("sub", disk + "/near");
  EXPECT_EQ(found("A:\\*.*", 0x10), (Names{"NEAR", "NEAR.TXT", "SUB"}));
  EXPECT_EQ(found("A:\\NEAR\\*.*", 0), (Names{"INSIDE.TXT"}));

  int handle = -1;
  EXPECT_NE(dos::_dos_open("A:\\MINE.TXT", kOpenRead, &handle), 0u);
  EXPECT_NE(dos::_dos_open("A:\\REL.TXT", kOpenReadWrite, &handle), 0u);
  EXPECT_NE(dos::_dos_creat("A:\\MINE.TXT", 0, &handle), 0u);
  EXPECT_NE(dos::_dos_creat("A:\\HOME\\NEW.TXT", 0, &handle), 0u);
  EXPECT_EQ(dos::remove("A:\\MINE.TXT"), -1);
  EXPECT_EQ(dos::remove("A:\\HOME\\MINE.TXT"), -1);
  EXPECT_EQ(dos::_dos_setfileattr("A:\\MINE.TXT", 0x01), 2u);
  EXPECT_EQ(dos::mkdir("A:\\HOME\\NEW"), -1);
  EXPECT_EQ(dos::rmdir("A:\\HOME\\DOCS"), -1);
  EXPECT_EQ(dos::chdir("A:\\TOP"), -1);
  EXPECT_EQ(dos::chdir("A:\\BOX\\DISK01"), -1);
  EXPECT_EQ(readHostFile("home/mine.txt"), "mmmm");
  EXPECT_TRUE(hostExists("home/docs"));
  EXPECT_EQ(std::distance(fs::directory_iterator(host("home")), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::is_symlink(disk + "/MINE.TXT"));

  // Links within the diskette, and links on a hard disk, are followed.
  ASSERT_EQ(dos::_dos_open("A:\\NEAR.TXT", kOpenRead, &handle), 0u);
  dos::_dos_close(handle);
  fs::create_symlink(host("home/mine.txt"), host("c/mine.txt"));
  ASSERT_EQ(dos::_dos_open("C:\\MINE.TXT", kOpenRead, &handle), 0u);
  dos::_dos_close(handle);
}

}  // namespace
}  // namespace dosfstest

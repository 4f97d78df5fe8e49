/*
 * Checks what a DOS rename must do: move or rename a file without touching its contents, or refuse
 * with a DOS error and leave the disk as it was. The first fixture works on host directories and
 * looks at the results through the host. The second repeats its cases on a diskette kept as a host
 * directory and on one kept as an image, comparing find results, contents and free clusters before
 * and after. The last works on images alone, where raw bytes and outside FAT tools show what the
 * DOS calls do not. The small helpers return text, so a failed assertion prints the reason.
 */
#include "tests/platform/dosfs/dosfs_test_support.h"
// The machine's own headers after the host's.
#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/dosfs/fat_volume.h"
#include "tests/support/fat_tools.h"

namespace dosfstest {
namespace {

class DosRename : public DosDrivesTest {
 protected:
  void SetUp() override {
    DosDrivesTest::SetUp();
    startStandardDrives();
    writeHostFile("c/OLD.TXT", 10, 'o');
    writeHostFile("c/OTHER.TXT", 5, 'x');
    makeDirectory("c/SUB");
  }
};

TEST_F(DosRename, RenamesAndMovesWithinADriveKeepingTheFile) {
  // The attributes are set first because the rename must succeed on a hidden, read-only file and
  // carry both attributes to the new name.
  ASSERT_EQ(dos::_dos_setfileattr("C:\\OLD.TXT", dos::_A_HIDDEN | dos::_A_RDONLY), 0u);
  ASSERT_EQ(dos::rename("C:\\OLD.TXT", "C:\\new.txt"), 0);
  EXPECT_FALSE(hostExists("c/OLD.TXT"));
  EXPECT_EQ(readHostFile("c/NEW.TXT"), std::string(10, 'o'));
  unsigned attributes = 0;
  ASSERT_EQ(dos::_dos_getfileattr("C:\\NEW.TXT", &attributes), 0u);
  EXPECT_EQ(attributes, dos::_A_HIDDEN | dos::_A_RDONLY);

  ASSERT_EQ(dos::rename("C:\\OTHER.TXT", "C:\\SUB\\MOVED.TXT"), 0);
  EXPECT_EQ(readHostFile("c/SUB/MOVED.TXT"), std::string(5, 'x'));
}

TEST_F(DosRename, RefusesWithDosErrors) {
  struct Case {
    const char* from;
    const char* to;
    int error;
  };
  const Case cases[] = {
      {"C:\\OLD.TXT", "C:\\OTHER.TXT", EACCES},  // the new name is taken
      {"C:\\NONE.TXT", "C:\\X.TXT", ENOENT},
      {"C:\\OLD.TXT", "C:\\NOWHERE\\X.TXT", ENOENT},
      {"C:\\OLD.TXT", "A:\\OLD.TXT", EXDEV},
      {"C:\\SUB", "C:\\SUB2", EACCES},  // directories keep their names
      {"C:\\OLD.TXT", "C:\\A+B.TXT", ENOENT},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.from) + " " + test.to);
    // Cleared for each case, so that an error left by the one before cannot pass for this one's.
    errno = 0;
    EXPECT_EQ(dos::rename(test.from, test.to), -1);
    EXPECT_EQ(errno, test.error);
  }
  // The cases share one set of files, so these contents also show that no refused rename replaced
  // or emptied its target.
  EXPECT_EQ(readHostFile("c/OLD.TXT"), std::string(10, 'o'));
  EXPECT_EQ(readHostFile("c/OTHER.TXT"), std::string(5, 'x'));
  EXPECT_TRUE(hostExists("c/SUB"));
}

TEST_F(DosRename, ADisketteKeepsItsRoom) {
  writeHostFile("boxa/DISK01/FILE.DAT", 5000);
  makeDirectory("boxa/DISK01/DIR");
  dos::diskfree_t before{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &before), 0u);
  // Moving the entry to another directory must neither copy the 5000 bytes nor take a cluster, so
  // the free count has to stay exactly equal.
  ASSERT_EQ(dos::rename("A:\\FILE.DAT", "A:\\DIR\\FILE.DAT"), 0);
  dos::diskfree_t after{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &after), 0u);
  EXPECT_EQ(after.avail_clusters, before.avail_clusters);
}

// --- The same renames on a diskette that is a host directory and on an image.

enum class Diskette { hostDirectory, image };

// Gives "" on success and a message otherwise, so callers compare with "" and a failure names the
// path. The handle is closed before the write's status is judged, so a failed write leaves none
// open.
std::string writeDos(const char* path, const std::string& bytes, unsigned attributes = 0) {
  int handle = -1;
  if (dos::_dos_creat(path, attributes, &handle) != 0) {
    return std::string("cannot make ") + path;
  }
  unsigned written = 0;
  unsigned status =
      dos::_dos_write(handle, bytes.data(), static_cast<unsigned>(bytes.size()), &written);
  dos::_dos_close(handle);
  return status == 0 ? "" : std::string("cannot write ") + path;
}

// Reads in pieces of up to 4096 bytes until a read gives none: 700 bytes take one read and then an
// empty one. A missing file gives "<no file>", which keeps it apart from an empty file's "".
std::string readDos(const char* path) {
  int handle = -1;
  if (dos::_dos_open(path, 0, &handle) != 0) {
    return "<no file>";
  }
  std::string bytes;
  char buffer[4096];
  unsigned got = 0;
  while (dos::_dos_read(handle, buffer, sizeof buffer, &got) == 0 && got > 0) {
    bytes.append(buffer, got);
  }
  dos::_dos_close(handle);
  return bytes;
}

// A find's one result for a path, as text: name, size, attributes, time.
std::string entryOf(const char* path) {
  dos::find_t found{};
  // 0x17 is 0x07 for read-only, hidden and system plus 0x10 for directories; without these bits
  // the find would pass over SYS.DAT and SUB.
  if (dos::_dos_findfirst(path, 0x17, &found) != 0) {
    return "<none>";
  }
  // The name comes first and holds no blank, so a caller can cut at the first blank and compare
  // the rest across a rename.
  return std::string(found.name) + " " + std::to_string(found.size) + " " +
         std::to_string(found.attrib) + " " + std::to_string(found.wr_date) + " " +
         std::to_string(found.wr_time);
}

// Every entry of A:'s root and of A:\SUB: name, size and attributes.
std::string treeOfA() {
  std::string tree;
  for (const char* pattern : {"A:\\*.*", "A:\\SUB\\*.*"}) {
    dos::find_t found{};
    for (unsigned status = dos::_dos_findfirst(pattern, 0x17, &found); status == 0;
         status = dos::_dos_findnext(&found)) {
      tree += std::string(found.name) + " " + std::to_string(found.size) + " " +
              std::to_string(found.attrib) + "\n";
    }
  }
  return tree;
}

// Drive 1 is A:. A failed call gives 0, the same figure as a full diskette.
unsigned availableOnA() {
  dos::diskfree_t figures{};
  return dos::_dos_getdiskfree(1, &figures) == 0 ? figures.avail_clusters : 0;
}

// mtools' spelling of a path on A:.
std::string toolPath(const std::string& dosPath) {
  // Drops the three characters of "A:\", so the path must be a full one: "A:\SUB\MOVED.TXT"
  // becomes "::SUB/MOVED.TXT".
  std::string path = "::" + dosPath.substr(3);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

class RenameOnEachDiskette : public DosDrivesTest, public ::testing::WithParamInterface<Diskette> {
 protected:
  // C: a hard disk; in A: OLD.TXT, OTHER.TXT, a hidden, system, read-only
  // SYS.DAT and SUB holding INNER.DAT, all made by the DOS calls.
  void layOut() {
    image_ = host("a.img");
    // Tests call this once per case, so the machine of the previous case is reset before its
    // diskette is deleted and made anew. The directory behind C: is left in place.
    kv::Machine::resetForTesting();
    std::error_code ignored;
    fs::remove_all(host("box"), ignored);
    fs::remove(image_, ignored);
    makeDirectory("c");
    if (GetParam() == Diskette::image) {
      ASSERT_TRUE(kv::FatVolume::format(image_, kv::DisketteKind::k1440));
      startMachine("C=" + host("c") + ";A=image:" + image_);
    } else {
      makeDirectory("box/DISK01");
      startMachine("C=" + host("c") + ";A=floppy:1.44M:" + host("box"));
    }
    ASSERT_EQ(writeDos("A:\\OLD.TXT", std::string(700, 'o')), "");
    ASSERT_EQ(writeDos("A:\\OTHER.TXT", "other"), "");
    ASSERT_EQ(writeDos("A:\\SYS.DAT", std::string(3000, 's'), 0x07), "");
    ASSERT_EQ(dos::mkdir("A:\\SUB"), 0);
    ASSERT_EQ(writeDos("A:\\SUB\\INNER.DAT", "inner"), "");
  }

  bool onImage() const { return GetParam() == Diskette::image; }
  // Empty for a host directory, where comparing two results says nothing and treeOfA has to show
  // the changes instead.
  std::string imageBytes() const {
    return onImage() ? fattools::readBytes(image_, 0, fs::file_size(image_)) : "";
  }

  std::string image_;
};

TEST_P(RenameOnEachDiskette, MovesTheFileWithItsSizeAttributesAndTimeUnderTheNameDosStores) {
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  struct Case {
    const char* from;
    const char* to;
    const char* stored;  // where the file is found afterwards
  };
  const Case cases[] = {
      {"A:\\OLD.TXT", "A:\\new.txt", "A:\\NEW.TXT"},
      {"A:\\OLD.TXT", "A:\\SUB\\MOVED.TXT", "A:\\SUB\\MOVED.TXT"},
      {"A:\\SUB\\INNER.DAT", "A:\\SUB\\..\\INNER.DAT", "A:\\INNER.DAT"},
      {"A:\\OLD.TXT", "A:\\VeryLongName.Text", "A:\\VERYLONG.TEX"},
      {"A:\\SYS.DAT", "A:\\SUB\\SYS.BIN", "A:\\SUB\\SYS.BIN"},
      {"a:\\sub\\inner.dat", "A:\\SUB\\INNER.DAT", "A:\\SUB\\INNER.DAT"},  // its own name
  };
  // Each case gets a fresh diskette, which is why OLD.TXT can be the source three times.
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.from) + " " + test.to);
    layOut();
    std::string contents = readDos(test.from);
    std::string before = entryOf(test.from);
    unsigned available = availableOnA();
    ASSERT_EQ(dos::rename(test.from, test.to), 0);
    // The part after the last backslash, MOVED.TXT for "A:\SUB\MOVED.TXT". Put before the old
    // entry's text from its first blank on, it gives the entry expected now: new name, same size,
    // attributes, date and time.
    std::string name = std::string(test.stored).substr(std::string(test.stored).rfind('\\') + 1);
    EXPECT_EQ(entryOf(test.stored), name + before.substr(before.find(' ')));
    EXPECT_EQ(readDos(test.stored), contents);
    std::string from = test.from;
    // DOS names ignore case, so "a:\sub\inner.dat" is the stored name itself. Without the upper
    // casing the check below would expect that file to be gone.
    std::transform(from.begin(), from.end(), from.begin(), ::toupper);
    if (from != test.stored) {
      EXPECT_EQ(entryOf(test.from), "<none>");
    }
    EXPECT_EQ(availableOnA(), available);
    EXPECT_EQ(readDos("A:\\OTHER.TXT"), "other");
    // An image can also be read by tools that share nothing with the DOS calls, so an error made
    // alike in writing and reading would still show.
    if (onImage()) {
      EXPECT_EQ(fattools::check(image_), "");
      EXPECT_EQ(fattools::mtype(image_, toolPath(test.stored)), contents);
    }
  }
}

TEST_P(RenameOnEachDiskette, RefusesWithDosErrorsAndChangesNothing) {
  struct Case {
    const char* from;
    const char* to;
    int error;
  };
  // In DOS's numbering 2 is file not found, 3 path not found, 5 access denied and 15 invalid
  // drive. A missing file in an existing directory gives 2, while a missing directory, a refused
  // name or a wildcard gives 3. The second case with C: shows that different drives are reported
  // even when the source does not exist.
  const Case cases[] = {
      {"A:\\OLD.TXT", "A:\\OTHER.TXT", 5},  // the new name is taken
      {"A:\\OLD.TXT", "A:\\SUB", 5},        // by a directory
      {"A:\\SUB\\INNER.DAT", "A:\\OTHER.TXT", 5},
      {"A:\\SUB", "A:\\SUB2", 5},  // directories keep their names
      {"A:\\NONE.TXT", "A:\\X.TXT", 2},
      {"A:\\NOWHERE\\OLD.TXT", "A:\\X.TXT", 3},
      {"A:\\OLD.TXT", "A:\\NOWHERE\\X.TXT", 3},
      {"A:\\OLD.TXT", "A:\\OTHER.TXT\\X.TXT", 3},  // a file is no directory
      {"A:\\OLD.TXT", "A:\\", 3},
      {"A:\\OLD.TXT", "A:\\A+B.TXT", 3},
      {"A:\\OLD.TXT", "A:\\*.TXT", 3},
      {"A:\\*.TXT", "A:\\X.TXT", 3},
      {"A:\\OLD.TXT", "C:\\OLD.TXT", 17},  // not the same device
      {"A:\\NONE.TXT", "C:\\NONE.TXT", 17},
      {"Q:\\OLD.TXT", "Q:\\X.TXT", 15},
  };
  // One layout serves the whole table, since a refused rename must change nothing; the state taken
  // here is compared once after the last case.
  layOut();
  std::string tree = treeOfA();
  std::string bytes = imageBytes();
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.from) + " " + test.to);
    dos::_doserrno = 0;
    EXPECT_EQ(dos::rename(test.from, test.to), -1);
    EXPECT_EQ(dos::_doserrno, test.error);
  }
  EXPECT_EQ(treeOfA(), tree);
  EXPECT_EQ(imageBytes(), bytes);
  EXPECT_EQ(readDos("A:\\OLD.TXT"), std::string(700, 'o'));
  EXPECT_FALSE(hostExists("c/OLD.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Diskettes, RenameOnEachDiskette,
                         ::testing::Values(Diskette::hostDirectory, Diskette::image),
                         [](const auto& info) {
                           // These become part of the test names, where gtest takes only letters,
                           // digits and underscores.
                           return info.param == Diskette::image ? "Image" : "HostDirectory";
                         });

// --- What only an image shows: its long names, its room for entries, the order
// of the writes.

class RenameOnImages : public DosDrivesTest {
 protected:
  // Starts no machine: each test first prepares its own image and then starts the machine on it.
  void SetUp() override {
    DosDrivesTest::SetUp();
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    makeDirectory("c");
  }

  std::string quoted(const std::string& relative, const std::string& contents) {
    // The unnamed stream closes at the end of this statement, so the contents are on disk before a
    // shell command reads the file. The single quotes keep blanks in the path from splitting it.
    std::ofstream(host(relative), std::ios::binary) << contents;
    return "'" + host(relative) + "'";
  }

  std::string bytesOf(const std::string& image) const {
    return fattools::readBytes(image, 0, fs::file_size(image));
  }
};

TEST_F(RenameOnImages, TheLongNameOfTheOldNameGoesWithIt) {
  // The outside tools fill the image before the machine starts, because names made through the DOS
  // calls are cut to 8.3 and would have no long form.
  std::string disk = fattools::makeImage(host("long.img"), "1440");
  fattools::run("mmd -i " + disk + " ::SUB");
  fattools::run("mcopy -i " + disk + " " + quoted("report", "report") +
                " '::Annual Report 1994.doc'");
  fattools::run("mcopy -i " + disk + " " + quoted("second", "second") +
                " '::SUB/Second long name.txt'");
  fattools::run("mcopy -i " + disk + " " + quoted("lower", "lower") + " ::readme.txt");
  startMachine("C=" + host("c") + ";A=image:" + disk);
  ASSERT_EQ(dos::rename("A:\\ANNUAL~1.DOC", "A:\\REPORT.DOC"), 0);
  ASSERT_EQ(dos::rename("A:\\SUB\\SECOND~1.TXT", "A:\\SECOND.TXT"), 0);
  ASSERT_EQ(dos::rename("A:\\README.TXT", "A:\\notes.txt"), 0);

  EXPECT_EQ(fattools::check(disk), "");
  std::string listing =
      fattools::run("mdir -i " + disk + " ::") + fattools::run("mdir -i " + disk + " ::SUB");
  // mdir prints long names beside the short ones, so one still attached to a renamed file would
  // turn up in the listing.
  EXPECT_EQ(listing.find("Annual"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("Second"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("notes"), std::string::npos) << listing;  // stored upper case
  EXPECT_EQ(fattools::mtype(disk, "::REPORT.DOC"), "report");
  EXPECT_EQ(fattools::mtype(disk, "::SECOND.TXT"), "second");
  EXPECT_EQ(fattools::mtype(disk, "::NOTES.TXT"), "lower");
}

TEST_F(RenameOnImages, AFullRootOrADirectoryThatCannotGrowRefusesAndChangesNothing) {
  std::string disk = host("full.img");
  ASSERT_TRUE(kv::FatVolume::format(disk, kv::DisketteKind::k360));
  startMachine("C=" + host("c") + ";A=image:" + disk);
  // SUB's one cluster (32 entries) taken, and no cluster free to grow it.
  ASSERT_EQ(dos::mkdir("A:\\SUB"), 0);
  // S2 to S31 are 30 entries, which with "." and ".." make 32. Empty files take no cluster, so
  // only the directory fills.
  for (int i = 2; i < 32; ++i) {
    ASSERT_EQ(writeDos(("A:\\SUB\\S" + std::to_string(i)).c_str(), ""), "");
  }
  ASSERT_EQ(writeDos("A:\\KEEP.TXT", "kept"), "");
  // The diskette has 354 clusters of 1024 bytes. SUB and KEEP.TXT hold one each, and this file
  // takes the other 352.
  ASSERT_EQ(writeDos("A:\\FILL.DAT", std::string((354 - 2) * 1024, 'f')), "");
  ASSERT_EQ(availableOnA(), 0u);
  std::string before = bytesOf(disk);
  EXPECT_EQ(dos::rename("A:\\KEEP.TXT", "A:\\SUB\\KEEP.TXT"), -1);
  EXPECT_EQ(dos::_doserrno, 5);
  EXPECT_EQ(bytesOf(disk), before);

  // With a cluster free, SUB grows by it.
  ASSERT_EQ(dos::remove("A:\\FILL.DAT"), 0);
  unsigned available = availableOnA();
  ASSERT_EQ(dos::rename("A:\\KEEP.TXT", "A:\\SUB\\KEEP.TXT"), 0);
  // The one cluster gone is SUB's second, needed for its 33rd entry; KEEP.TXT keeps the cluster it
  // had.
  EXPECT_EQ(availableOnA(), available - 1);
  EXPECT_EQ(fattools::check(disk), "");
  EXPECT_EQ(fattools::mtype(disk, "::SUB/KEEP.TXT"), "kept");

  // A full root takes no file from elsewhere, but one of its own takes a new name.
  for (int i = 1; i < 112; ++i) {
    ASSERT_EQ(writeDos(("A:\\E" + std::to_string(i)).c_str(), ""), "");
  }
  before = bytesOf(disk);
  EXPECT_EQ(dos::rename("A:\\SUB\\KEEP.TXT", "A:\\KEEP.TXT"), -1);
  EXPECT_EQ(dos::_doserrno, 5);
  EXPECT_EQ(bytesOf(disk), before);
  EXPECT_EQ(dos::rename("A:\\E1", "A:\\FIRST"), 0);
  EXPECT_EQ(fattools::check(disk), "");
}

// A process stopped after the new entry is written and before the old one
// goes leaves both, sharing the clusters: the check keeps the file whole.
TEST_F(RenameOnImages, StoppedBetweenItsTwoWritesTheFileSurvivesTheRepair) {
  std::string disk = host("moved.img");
  ASSERT_TRUE(kv::FatVolume::format(disk, kv::DisketteKind::k1440));
  startMachine("C=" + host("c") + ";A=image:" + disk);
  std::string contents(20000, 'm');
  // A letter at every seventh byte gives a pattern that repeats after 182 bytes. As 512 is no
  // multiple of that, neighbouring sectors differ, and a lost or misplaced one would show in the
  // comparison.
  for (std::size_t i = 0; i < contents.size(); i += 7) {
    contents[i] = static_cast<char>('a' + i % 26);
  }
  ASSERT_EQ(dos::mkdir("A:\\SUB"), 0);
  ASSERT_EQ(writeDos("A:\\MOVED.DAT", contents), "");
  // On a 1.44M diskette the boot sector and two FATs of 9 sectors come before the root, which
  // starts at sector 19 and has 224 entries of 32 bytes.
  std::uint64_t root = 19 * 512;
  std::string rootBefore = fattools::readBytes(disk, root, 224 * 32);
  // A directory stores the name padded to 8 characters, then the extension, without a dot. The
  // place is looked up before the rename because removing an entry overwrites its first byte.
  std::uint64_t old = root + rootBefore.find("MOVED   DAT");
  ASSERT_EQ(dos::rename("A:\\MOVED.DAT", "A:\\SUB\\MOVED.DAT"), 0);
  kv::Machine::resetForTesting();
  fattools::patch(disk, old, "M");  // the old entry back, as before its removal

  // fsck.fat reports a nonzero status even when it has repaired the errors, so its status is
  // dropped and the check that follows decides.
  fattools::run("fsck.fat -a " + disk + " >/dev/null 2>&1 || true");
  EXPECT_EQ(fattools::check(disk), "");
  std::string kept = fattools::mtype(disk, "::MOVED.DAT");
  // The repair may leave the contents under either name; the test asks only that one of them has
  // the file whole.
  if (kept.empty()) {
    kept = fattools::mtype(disk, "::SUB/MOVED.DAT");
  }
  EXPECT_EQ(kept, contents);
}

}  // namespace
}  // namespace dosfstest

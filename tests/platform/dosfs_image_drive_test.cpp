// Image diskettes through the DOS calls, with mkfs.fat, mtools and fsck.fat
// as the judges: what they wrote reads back right, what we wrote passes their
// check, and a damaged image fails with a DOS error and is left as it was.
#include "tests/platform/dosfs_test_support.h"
// The machine's and the tools' headers after the host's.
#include "platform/dosfs/diskettes.h"
#include "platform/dosfs/fat12_volume.h"
#include "tests/platform/fat_tools.h"

namespace dosfstest {
namespace {

using fattools::check;
using fattools::mtype;
using fattools::run;

// Gives the tests two sides to play against each other: image and quoted prepare images and files
// on the host for the tools, while findAll, readDos and writeDos go through the DOS calls. A test
// writes on one side and checks on the other.
class ImageDrives : public DosDrivesTest {
 protected:
  // The directory c is what the tests map as drive C:. MTOOLS_SKIP_CHECK makes mtools leave out
  // most of its sanity checks on the disk format.
  void SetUp() override {
    DosDrivesTest::SetUp();
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    makeDirectory("c");
  }

  std::string image(const std::string& name, const std::string& kilobytes,
                    const std::string& label = "") {
    return fattools::makeImage(host(name), kilobytes, label);
  }

  // Writes a host file and returns its path in single quotes, so that a name with spaces stays one
  // word in a tool's command line.
  std::string quoted(const std::string& relative, const std::string& contents) {
    fs::create_directories(fs::path(host(relative)).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are on the host
    // before a tool reads them.
    std::ofstream(host(relative), std::ios::binary) << contents;
    return "'" + host(relative) + "'";
  }

  static std::vector<dos::find_t> findAll(const char* pattern, unsigned mask) {
    std::vector<dos::find_t> found;
    dos::find_t result{};
    // The search's state lives in result, so the same object must go to each findnext; the list
    // gets copies. Any nonzero status ends the loop, so a failed search and one without matches
    // both give an empty list.
    for (unsigned status = dos::_dos_findfirst(pattern, mask, &result); status == 0;
         status = dos::_dos_findnext(&result)) {
      found.push_back(result);
    }
    return found;
  }

  static std::string readDos(const char* path) {
    int handle = -1;
    if (dos::_dos_open(path, 0, &handle) != 0) {
      // Tells a file that can't be opened from an empty one, which gives an empty string.
      return "<no file>";
    }
    std::string bytes;
    char buffer[3000];
    unsigned got = 0;
    // Success with no bytes is the end of the file. 5000 bytes come as 3000, 2000 and 0; the odd
    // buffer size makes reads start and end inside clusters.
    while (dos::_dos_read(handle, buffer, sizeof buffer, &got) == 0 && got > 0) {
      bytes.append(buffer, got);
    }
    dos::_dos_close(handle);
    return bytes;
  }

  // Creates the file or empties an existing one, then writes until the first failure and returns
  // that status. Empty contents skip the loop and leave a file of length 0.
  static unsigned writeDos(const char* path, const std::string& bytes, unsigned chunk = 2048) {
    int handle = -1;
    unsigned status = dos::_dos_creat(path, 0, &handle);
    if (status != 0) {
      return status;
    }
    for (std::size_t at = 0; at < bytes.size() && status == 0; at += chunk) {
      unsigned written = 0;
      auto count = static_cast<unsigned>(std::min<std::size_t>(chunk, bytes.size() - at));
      status = dos::_dos_write(handle, bytes.data() + at, count, &written);
    }
    dos::_dos_close(handle);
    return status;
  }
};

TEST_F(ImageDrives, AnImageOfTheToolsListsAndReadsWithItsNamesSizesAttributesTimesAndLabel) {
  std::string disk = image("old.img", "720", "LETTERS");
  run("mmd -i " + disk + " ::WORK");
  // The -m keeps the host file's modification time, which the date check below relies on.
  run("mcopy -i " + disk + " -m " + quoted("note.txt", std::string(1500, 'n')) + " ::NOTE.TXT");
  run("mcopy -i " + disk + " " + quoted("Annual Report 1994.doc", "report") + " ::WORK/");
  run("mattrib -i " + disk + " +h +s ::NOTE.TXT");
  startMachine("C=" + host("c") + ";A=image:" + disk);

  std::vector<dos::find_t> label = findAll("A:\\*.*", 0x08);
  ASSERT_EQ(label.size(), 1u);
  EXPECT_STREQ(label[0].name, "LETTERS");
  EXPECT_TRUE(findAll("A:\\*.*", 0x00).size() == 0);  // hidden and system files stay hidden
  // The mask 0x16 adds hidden, system and directory entries. It leaves out the label, whose bit is
  // 0x08, so two entries remain, in the order they were made.
  std::vector<dos::find_t> root = findAll("A:\\*.*", 0x16);
  ASSERT_EQ(root.size(), 2u);
  EXPECT_STREQ(root[0].name, "WORK");
  EXPECT_EQ(root[0].attrib, 0x10);
  EXPECT_STREQ(root[1].name, "NOTE.TXT");
  EXPECT_EQ(static_cast<unsigned>(root[1].size), 1500u);
  // Archive 0x20, system 0x04 and hidden 0x02 together.
  EXPECT_EQ(static_cast<unsigned>(root[1].attrib), 0x26u);
  struct ::stat info {};
  ASSERT_EQ(::stat(host("note.txt").c_str(), &info), 0);
  std::tm local{};
  ::localtime_r(&info.st_mtime, &local);
  unsigned date = root[1].wr_date;
  // A DOS date packs the years since 1980 above bit 9, the month from bit 5 and the day below.
  // tm_year counts from 1900 and tm_mon from 0, hence the - 80 and + 1: 15 March 2024 gives 44 *
  // 512 + 3 * 32 + 15 = 22639.
  EXPECT_EQ(date, unsigned((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday));

  std::vector<dos::find_t> work = findAll("A:\\WORK\\*.*", 0x16);
  // The long name takes extra entries in the directory, and those must not be listed.
  ASSERT_EQ(work.size(), 3u);
  EXPECT_STREQ(work[0].name, ".");
  EXPECT_STREQ(work[1].name, "..");
  EXPECT_STREQ(work[2].name, "ANNUAL~1.DOC");
  EXPECT_EQ(readDos("A:\\WORK\\ANNUAL~1.DOC"), "report");
  EXPECT_EQ(readDos("a:\\note.txt"), std::string(1500, 'n'));
  ASSERT_EQ(dos::chdir("A:\\WORK"), 0);
  unsigned attributes = 0;
  // Without a backslash after the colon the name is looked up in A:'s current directory, the one
  // set just above.
  EXPECT_EQ(dos::_dos_getfileattr("A:ANNUAL~1.DOC", &attributes), 0u);
  EXPECT_EQ(attributes, 0x20u);

  dos::diskfree_t figures{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &figures), 0u);
  EXPECT_EQ(figures.total_clusters, 713u);
  EXPECT_EQ(figures.sectors_per_cluster, 2u);
  EXPECT_EQ(figures.bytes_per_sector, 512u);
  EXPECT_EQ(figures.avail_clusters, 713u - fattools::usedClusters(disk));
}

TEST_F(ImageDrives, WhatTheDosCallsWriteIsCleanForTheCheckAndReadsBackWithTheTools) {
  std::string disk = host("new.img");
  ASSERT_TRUE(kv::Fat12Volume::format(disk, kv::DisketteKind::k1440));
  startMachine("C=" + host("c") + ";A=image:" + disk);
  ASSERT_EQ(dos::mkdir("A:\\LETTERS"), 0);
  ASSERT_EQ(dos::mkdir("A:\\LETTERS\\OLD"), 0);
  EXPECT_EQ(dos::mkdir("A:\\LETTERS"), -1);
  // Forty files with ., .. and OLD are 43 entries, 1376 bytes, so the directory needs three
  // 512-byte clusters. The first file is empty and the last has 3900 bytes.
  for (int i = 0; i < 40; ++i) {  // more than one cluster of entries
    std::string name = "A:\\LETTERS\\L" + std::to_string(i) + ".TXT";
    ASSERT_EQ(writeDos(name.c_str(), std::string(100 * i, static_cast<char>('A' + i % 26))), 0u);
  }
  ASSERT_EQ(writeDos("A:\\BIG.DAT", std::string(300000, 'b')), 0u);
  ASSERT_EQ(writeDos("A:\\GONE.DAT", std::string(50000, 'g')), 0u);
  ASSERT_EQ(dos::remove("A:\\GONE.DAT"), 0);
  ASSERT_EQ(dos::remove("A:\\LETTERS\\L7.TXT"), 0);
  // AGAIN.DAT needs 157 clusters, more than the 98 that GONE.DAT gave back, so it can't fit in the
  // freed ones alone. Pieces of 1000 bytes also make the writes cross sector boundaries.
  ASSERT_EQ(writeDos("A:\\AGAIN.DAT", std::string(80000, 'a'), 1000), 0u);
  int handle = dos::open("A:\\BIG.DAT", kOpenReadWrite | kOpenBinary);
  ASSERT_GE(handle, 0);
  // Cuts the file from 586 clusters to 2; the rest of the chain must be freed, or the check below
  // would find lost clusters.
  EXPECT_EQ(dos::chsize(handle, 1000), 0);
  EXPECT_EQ(dos::filelength(handle), 1000);
  dos::close(handle);
  ASSERT_EQ(dos::_dos_setfileattr("A:\\AGAIN.DAT", 0x01), 0u);
  // The read-only attribute set just before must stop the removal.
  EXPECT_EQ(dos::remove("A:\\AGAIN.DAT"), -1);
  ASSERT_EQ(dos::rmdir("A:\\LETTERS\\OLD"), 0);
  EXPECT_EQ(dos::rmdir("A:\\LETTERS"), -1);  // not empty

  EXPECT_EQ(check(disk), "");
  EXPECT_EQ(mtype(disk, "::BIG.DAT"), std::string(1000, 'b'));
  EXPECT_EQ(mtype(disk, "::AGAIN.DAT"), std::string(80000, 'a'));
  EXPECT_EQ(mtype(disk, "::LETTERS/L39.TXT"), std::string(3900, 'A' + 39 % 26));
  EXPECT_EQ(mtype(disk, "::GONE.DAT"), "");
  std::string listing = run("mdir -i " + disk + " ::LETTERS");
  // The space after L7 matches the name alone, as the listing puts name and extension in columns.
  EXPECT_EQ(listing.find("L7 "), std::string::npos);
  EXPECT_EQ(listing.find("OLD"), std::string::npos);
  EXPECT_NE(run("mattrib -i " + disk + " ::AGAIN.DAT").find("R"), std::string::npos);
}

TEST_F(ImageDrives, AFullImageFailsAsAFullDisketteAndKeepsWhatIsOnIt) {
  std::string disk = host("full.img");
  ASSERT_TRUE(kv::Fat12Volume::format(disk, kv::DisketteKind::k360));
  startMachine("C=" + host("c") + ";A=image:" + disk);
  ASSERT_EQ(writeDos("A:\\KEEP.TXT", "kept"), 0u);
  int handle = -1;
  ASSERT_EQ(dos::_dos_creatnew("A:\\FILL.DAT", 0, &handle), 0u);
  std::string piece(2048, 'f');
  unsigned written = 0;
  unsigned status = 0;
  std::size_t total = 0;
  while ((status = dos::_dos_write(handle, piece.data(), 2048, &written)) == 0) {
    total += written;
  }
  // The failing write ended the loop before its bytes were added, yet part of it fitted: 353 free
  // clusters of 1024 bytes are 176 full pieces and one half.
  total += written;
  EXPECT_EQ(status, 39u);
  EXPECT_EQ(errno, ENOSPC);
  dos::_dos_close(handle);
  EXPECT_EQ(total, (354u - 1u) * 1024u);
  dos::diskfree_t figures{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &figures), 0u);
  EXPECT_EQ(figures.avail_clusters, 0u);
  EXPECT_EQ(dos::mkdir("A:\\NOROOM"), -1);
  // With no cluster left for the new directory the call reports error 5, not the 39 of a full
  // write.
  EXPECT_EQ(dos::_doserrno, 5);
  ASSERT_EQ(dos::remove("A:\\FILL.DAT"), 0);
  // The root of a 360K diskette has 112 entries. KEEP.TXT holds one and FILL.DAT's was freed, so
  // 111 empty files fill it.
  for (int i = 1; i < 112; ++i) {
    ASSERT_EQ(dos::_dos_creat(("A:\\E" + std::to_string(i)).c_str(), 0, &handle), 0u);
    dos::_dos_close(handle);
  }
  EXPECT_EQ(dos::_dos_creat("A:\\ONEMORE", 0, &handle), 5u);
  EXPECT_EQ(check(disk), "");
  EXPECT_EQ(mtype(disk, "::KEEP.TXT"), "kept");
}

TEST_F(ImageDrives, ABoxOfImagesSwapsLikeDirectoriesAndGetsAFreshFormattedImageAfterTheLast) {
  makeDirectory("box/DISK01");
  writeHostFile("box/DISK01/DIR.TXT", 3);
  std::string second = image("box/DISK02.img", "1440", "SECOND");
  run("mcopy -i " + second + " " + quoted("img.txt", "from the image") + " ::IMG.TXT");
  startMachine("C=" + host("c") + ";A=floppy:1.44M:" + host("box"));
  EXPECT_EQ(findAll("A:\\*.*", 0).size(), 1u);
  int handle = -1;
  ASSERT_EQ(dos::_dos_open("A:\\DIR.TXT", 2, &handle), 0u);
  // Swapped while DIR.TXT is still open: the handle belongs to the first diskette, so a write
  // through it must fail and not reach the second.
  ASSERT_TRUE(kv::swapDiskette(1));
  unsigned written = 0;
  EXPECT_EQ(dos::_dos_write(handle, "x", 1, &written), 34u);  // invalid disk change
  dos::_dos_close(handle);
  EXPECT_EQ(readDos("A:\\IMG.TXT"), "from the image");
  EXPECT_STREQ(findAll("A:\\*.*", 0x08).at(0).name, "SECOND");
  ASSERT_EQ(writeDos("A:\\NEW.TXT", "written"), 0u);
  // The box has no third diskette, so this swap has to make one, formatted and empty.
  ASSERT_TRUE(kv::swapDiskette(1));
  std::string third = host("box/DISK03.img");
  ASSERT_TRUE(fs::exists(third));
  EXPECT_EQ(check(third), "");
  EXPECT_NE(run("mdir -i " + third + " ::").find("No files"), std::string::npos);
  dos::diskfree_t figures{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &figures), 0u);
  EXPECT_EQ(figures.avail_clusters, 2847u);
  EXPECT_EQ(findAll("A:\\*.*", 0).size(), 0u);
  EXPECT_EQ(readHostFile("box/DISK01/DIR.TXT"), "xxx");
  EXPECT_EQ(mtype(second, "::NEW.TXT"), "written");
}

TEST_F(ImageDrives, ADamagedImageGivesADosErrorAndStaysAsItWas) {
  struct Damage {
    const char* what;
    std::uint64_t offset;
    std::string bytes;
    int fatValue;  // for cluster 3 when not negative
    unsigned error;
    unsigned char verify;
  };
  // A fatValue of 0 or more is put in the FAT entry of cluster 3; otherwise bytes are written at
  // offset. A.TXT needs six clusters, so entry 3 lies in its chain on a fresh image: pointing it
  // to 2 leads back, and 0xEEE is 3822, past the last cluster, 2848. The last case aims at the
  // first root entry's start cluster: the root begins at sector 19 and the field at byte 26. Its
  // string needs the explicit length because it begins with a zero byte.
  const Damage cases[] = {
      {"boot sector zeroed", 0, std::string(512, '\0'), -1, 21, 0x80},
      {"chain in a loop", 0, "", 2, 31, 0x00},
      {"chain out of range", 0, "", 0xEEE, 31, 0x00},
      {"entry outside the disk", 19 * 512 + 26, std::string("\x00\x0F", 2), -1, 31, 0x00},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.what);
    std::string disk = image("bad.img", "1440");
    run("mcopy -i " + disk + " " + quoted("a.txt", std::string(3000, 'a')) + " ::A.TXT");
    if (damage.fatValue >= 0) {
      fattools::setFatEntry(disk, 3, damage.fatValue);
    } else {
      fattools::patch(disk, damage.offset, damage.bytes);
    }
    // Taken after the damage is done, so the comparison at the end shows what the DOS calls alone
    // changed.
    std::string before = fattools::readBytes(disk, 0, fs::file_size(disk));
    startMachine("C=" + host("c") + ";A=image:" + disk);
    int handle = -1;
    unsigned status = dos::_dos_open("A:\\A.TXT", 2, &handle);
    // The damage may show at the open or only when the chain is followed, and status ends up with
    // the error either way. The buffer is larger than the 3000-byte file, so one read has to walk
    // the whole chain.
    if (status == 0) {
      char buffer[4096];
      unsigned got = 0;
      status = dos::_dos_read(handle, buffer, sizeof buffer, &got);
      EXPECT_EQ(dos::_dos_write(handle, "x", 1, &got), damage.error);
      dos::_dos_close(handle);
    }
    EXPECT_EQ(status, damage.error);
    // Removing would mean freeing a chain that can't be trusted, so it has to be refused.
    EXPECT_EQ(dos::remove("A:\\A.TXT"), -1);
    dos::find_t result{};
    if (damage.error == 21) {
      EXPECT_EQ(dos::_dos_findfirst("A:\\*.*", 0x16, &result), 21u);
      dos::diskfree_t figures{};
      EXPECT_EQ(dos::_dos_getdiskfree(1, &figures), 21u);
    }
    dos::REGS in{};
    dos::REGS out{};
    // BIOS diskette service 4 verifies sectors, here one on the first drive. It works below the
    // file system: damaged chains still verify with status 0, while the image without a boot
    // sector gives 0x80.
    in.h.ah = 0x04;
    in.h.dl = 0;
    in.h.al = 1;
    dos::int86(0x13, &in, &out);
    EXPECT_EQ(out.h.ah, damage.verify);
    EXPECT_EQ(fattools::readBytes(disk, 0, fs::file_size(disk)), before);
    fs::remove(disk);
  }
}

TEST_F(ImageDrives, ImageEntriesOfTheDriveMap) {
  std::string disk = image("d.img", "1200");
  writeHostFile("plain.txt", 1);
  // The kind comes from the boot sector: a 1.2M image shows 2371 clusters.
  startMachine("C=" + host("c") + ";B=image:" + disk);
  dos::diskfree_t figures{};
  ASSERT_EQ(dos::_dos_getdiskfree(2, &figures), 0u);
  EXPECT_EQ(figures.total_clusters, 2371u);
  // Swapping a drive of one image puts the same diskette back, at its root.
  ASSERT_EQ(dos::mkdir("B:\\SUB"), 0);
  ASSERT_EQ(dos::chdir("B:\\SUB"), 0);
  ASSERT_TRUE(kv::swapDiskette(2));
  dos::find_t result{};
  char text[80];
  // The swap returns the drive to its root, although SUB still exists on the diskette, as the next
  // search shows.
  EXPECT_STREQ(dos::_getdcwd(2, text, sizeof text), "B:\\");
  EXPECT_EQ(findAll("B:\\*.*", 0x10).size(), 1u);
  // Another image put at the path on the host is another diskette; none is an empty drive.
  fs::remove(disk);
  EXPECT_EQ(dos::_dos_findfirst("B:\\*.*", 0x10, &result), 21u);
  image("d.img", "1200");
  run("mcopy -i " + disk + " " + quoted("n.txt", "new") + " ::NEW.TXT");
  EXPECT_EQ(readDos("B:\\NEW.TXT"), "new");
  // One entry, NEW.TXT: SUB went away with the earlier image and nothing of it may linger.
  EXPECT_EQ(findAll("B:\\*.*", 0x10).size(), 1u);
  for (const std::string& entry :
       {"A=image:" + host("missing.img"), "A=image:" + host("c"), std::string("A=image:")}) {
    // EXPECT_EXIT runs the block in a process of its own, so the exit with code 2 doesn't end the
    // test run. The machine started above must be reset first, or the changed KV_DRIVES would not
    // be read. Reaching exit(0) means the entry was accepted, which fails the check.
    EXPECT_EXIT(
        {
          kv::Machine::resetForTesting();
          ::setenv("KV_DRIVES", entry.c_str(), 1);
          kv::machine();
          std::exit(0);
        },
        ::testing::ExitedWithCode(2), "KV_DRIVES: bad entry .*image file")
        << entry;
  }
}

// A program the machine runs writes on the image while its parent holds a
// file open there and has read the directory: each sees the other's changes.
TEST_F(ImageDrives, AChildProgramAndItsParentShareTheImage) {
  std::string disk = host("shared.img");
  ASSERT_TRUE(kv::Fat12Volume::format(disk, kv::DisketteKind::k720));
  startMachine("C=" + host("c") + ";A=image:" + disk);
  ASSERT_EQ(writeDos("A:\\PARENT.TXT", "from the parent"), 0u);
  int handle = -1;
  ASSERT_EQ(dos::_dos_open("A:\\PARENT.TXT", 2, &handle), 0u);
  // Has the parent read the directory before the child adds to it, so that a listing kept from
  // here would show up as missing entries below.
  EXPECT_EQ(findAll("A:\\*.*", 0).size(), 1u);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("KV_IMAGE_CHILD", "1", 1);
    // The child runs this same test program again with a filter for one test. After the exec
    // nothing of the parent's memory is left, and the image is what the two share. Exit code 99 is
    // reached only if the exec fails.
    const char* self = "/proc/self/exe";
    ::execl(self, self, "--gtest_filter=ImageDrivesChild.*", nullptr);
    ::_exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  unsigned written = 0;
  // The handle opened before the child ran still stands at the start of the file, so this replaces
  // the first four letters and leaves the rest.
  ASSERT_EQ(dos::_dos_write(handle, "FROM", 4, &written), 0u);
  dos::_dos_close(handle);
  EXPECT_EQ(readDos("A:\\CHILD.TXT"), std::string(5000, 'c'));
  EXPECT_EQ(readDos("A:\\PARENT.TXT"), "FROM the parent");
  // The child's new directory holds just . and .. entries.
  EXPECT_EQ(findAll("A:\\SUB\\*.*", 0x10).size(), 2u);
  EXPECT_EQ(check(disk), "");
}

TEST(ImageDrivesChild, WritesOnTheImage) {
  // In an ordinary run of the tests the variable is unset and this test is skipped; the parent's
  // fork sets it.
  if (std::getenv("KV_IMAGE_CHILD") == nullptr) {
    GTEST_SKIP() << "runs as the child of AChildProgramAndItsParentShareTheImage";
  }
  // The DOS calls below must make a machine of this process's own, so none may exist yet.
  ASSERT_FALSE(kv::Machine::instance().created());
  int handle = -1;
  ASSERT_EQ(dos::_dos_creat("A:\\CHILD.TXT", 0, &handle), 0u);
  std::string bytes(5000, 'c');
  unsigned written = 0;
  ASSERT_EQ(dos::_dos_write(handle, bytes.data(), 5000, &written), 0u);
  dos::_dos_close(handle);
  ASSERT_EQ(dos::mkdir("A:\\SUB"), 0);
}

}  // namespace
}  // namespace dosfstest

// Image diskettes through the DOS calls, with mkfs.fat, mtools and fsck.fat
// as the judges: what they wrote reads back right, what we wrote passes their
// check, and a damaged image fails with a DOS error and is left as it was.
#include "tests/platform/dosfs/dosfs_test_support.h"
// The machine's and the tools' headers after the host's.
#include <functional>

#include "platform/dosfs/diskettes.h"
#include "platform/dosfs/fat_volume.h"
#include "platform/dosfs/file_service.h"
#include "tests/support/fat_tools.h"

namespace dosfstest {
namespace {

using fattools::check;
using fattools::mtype;
using fattools::run;

// Fixture for tests that look at one image from two sides. A test makes an image file on the host,
// maps it to a drive through startMachine, changes or reads it through the dos:: calls, then
// examines the same host file with mtools, the disk check or raw byte reads. Both sides work on
// one file, so the order of steps matters: the tools do their writing before the machine starts,
// and a byte snapshot is taken just before the calls that must leave the image alone.
class ImageDrives : public DosDrivesTest {
 protected:
  void SetUp() override {
    DosDrivesTest::SetUp();
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    // Each startMachine call in these tests maps C: to this directory, so it has to exist before
    // the test body runs.
    makeDirectory("c");
  }

  // The path returned goes unquoted into the tools' command lines, so the name must hold no
  // blanks. Making an image again under a name already used gives a fresh diskette at the same
  // path, which several loops rely on.
  std::string image(const std::string& name, const std::string& kilobytes,
                    const std::string& label = "") {
    return fattools::makeImage(host(name), kilobytes, label);
  }

  // Writes a host file for mcopy to pick up and returns its path in single quotes, so that a name
  // such as "Annual Report 1994.doc" stays one argument. The name itself must hold no single
  // quote. The stream is a temporary, closed at the end of its statement, so the bytes are on the
  // host before the command runs.
  std::string quoted(const std::string& relative, const std::string& contents) {
    fs::create_directories(fs::path(host(relative)).parent_path());
    std::ofstream(host(relative), std::ios::binary) << contents;
    return "'" + host(relative) + "'";
  }

  // Collects entries until a call returns a nonzero status. An error therefore looks like the end
  // of the list: an empty result can mean no match or a drive that failed. Tests that care which
  // it was call _dos_findfirst themselves. The mask takes DOS attribute bits: 0x08 label, 0x10
  // directories, 0x02 hidden, 0x04 system.
  static std::vector<dos::find_t> findAll(const char* pattern, unsigned mask) {
    std::vector<dos::find_t> found;
    dos::find_t result{};
    // The same find_t is handed back to _dos_findnext, which goes on from the search state kept in
    // it, so it must not be cleared between the calls.
    for (unsigned status = dos::_dos_findfirst(pattern, mask, &result); status == 0;
         status = dos::_dos_findnext(&result)) {
      found.push_back(result);
    }
    return found;
  }

  // Returns the whole file, or "<no file>" when the open fails for whatever reason, which keeps a
  // missing file apart from an empty one. A read error ends the loop like the end of the file, so
  // the caller sees only the bytes read up to then.
  static std::string readDos(const char* path) {
    int handle = -1;
    if (dos::_dos_open(path, 0, &handle) != 0) {
      return "<no file>";
    }
    std::string bytes;
    // 3000 is no multiple of the 512-byte sector (5 sectors and 440 bytes), so a longer file is
    // read in pieces that start and end inside sectors and clusters.
    char buffer[3000];
    unsigned got = 0;
    while (dos::_dos_read(handle, buffer, sizeof buffer, &got) == 0 && got > 0) {
      bytes.append(buffer, got);
    }
    dos::_dos_close(handle);
    return bytes;
  }

  // Creates or empties the file, writes it in pieces and returns the first DOS error, or 0. With
  // empty bytes the loop does not run and only the creation happens. The handle is closed after a
  // failed write too, so a failure leaves none open.
  static unsigned writeDos(const char* path, const std::string& bytes, unsigned chunk = 2048) {
    int handle = -1;
    unsigned status = dos::_dos_creat(path, 0, &handle);
    if (status != 0) {
      return status;
    }
    for (std::size_t at = 0; at < bytes.size() && status == 0; at += chunk) {
      unsigned written = 0;
      // The last piece is what remains: 300000 bytes in pieces of 2048 make 146 full writes and
      // one of 992.
      auto count = static_cast<unsigned>(std::min<std::size_t>(chunk, bytes.size() - at));
      status = dos::_dos_write(handle, bytes.data() + at, count, &written);
    }
    dos::_dos_close(handle);
    return status;
  }

  // Runs ImageDrivesChild.<test> in a program of its own; gives its exit status.
  static int runChild(const std::string& test) {
    // Forks and executes this same test binary with a filter for one test, so the child starts
    // with fresh memory and only the environment and open descriptors carry over. The result is 0
    // when the child's test passes, 99 when the exec fails, and -1 when the fork or wait fails or
    // a signal ends the child. The name must match a test exactly, since googletest by default
    // also ends with 0 when its filter selects nothing.
    pid_t child = ::fork();
    // The variable is set after the fork, so it marks the child alone; in the parent the
    // ImageDrivesChild tests go on being skipped.
    if (child == 0) {
      ::setenv("KV_IMAGE_CHILD", "1", 1);
      std::string filter = "--gtest_filter=ImageDrivesChild." + test;
      const char* self = "/proc/self/exe";
      ::execl(self, self, filter.c_str(), nullptr);
      ::_exit(99);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
      return -1;
    }
    return WEXITSTATUS(status);
  }

  // What the calls through a handle give, one line: the DOS error of each.
  static std::string callsThrough(int handle) {
    char buffer[16];
    unsigned done = 0;
    unsigned date = 0;
    unsigned time = 0;
    // The five calls run in this order whatever the earlier ones gave. On a live handle at
    // position 0 they also change the file: 5 bytes are written, up to 16 more are read, which
    // leaves the position at 21 in a file long enough, and the file is then cut to 2 bytes.
    unsigned wrote = dos::_dos_write(handle, "STALE", 5, &done);
    unsigned read = dos::_dos_read(handle, buffer, sizeof buffer, &done);
    // filelength and chsize report failure only as a nonzero or negative result and leave the
    // reason in _doserrno. It is cleared before each, so the number reported belongs to that call
    // and not to the write or read before it.
    dos::_doserrno = 0;
    long length = dos::filelength(handle);
    int lengthError = length < 0 ? dos::_doserrno : 0;
    dos::_doserrno = 0;
    int resized = dos::chsize(handle, 2) == 0 ? 0 : dos::_doserrno;
    unsigned stamp = dos::_dos_getftime(handle, &date, &time);
    return "write " + std::to_string(wrote) + ", read " + std::to_string(read) + ", length " +
           std::to_string(lengthError) + ", resize " + std::to_string(resized) + ", time " +
           std::to_string(stamp);
  }
};

// mtools' spelling of a DOS path on an image.
std::string toolPath(const std::string& dosPath) {
  // Drops the three characters of drive, colon and backslash, so the path must be absolute:
  // A:\SUB\MOVED.TXT becomes ::SUB/MOVED.TXT.
  std::string path = "::" + dosPath.substr(3);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The 11 bytes an entry stores for a path's last name.
std::string storedName(const std::string& path) {
  // The name is padded with blanks to 8 and 3 characters, without the dot: A:\SUB\NEW.TXT gives
  // "NEW     TXT". It must already be in capitals and fit 8.3, because a longer part would make
  // the unsigned subtraction below wrap to a huge count.
  std::string name = path.substr(path.rfind('\\') + 1);
  std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  return base + std::string(8 - base.size(), ' ') + extension +
         std::string(3 - extension.size(), ' ');
}

// Here mtools writes and the DOS calls read. NOTE.TXT is copied with -m, which keeps the host
// file's modification time, so the date in its entry can be worked out from the host's stat.
TEST_F(ImageDrives, AnImageOfTheToolsListsAndReadsWithItsNamesSizesAttributesTimesAndLabel) {
  std::string disk = image("old.img", "720", "LETTERS");
  run("mmd -i " + disk + " ::WORK");
  run("mcopy -i " + disk + " -m " + quoted("note.txt", std::string(1500, 'n')) + " ::NOTE.TXT");
  run("mcopy -i " + disk + " " + quoted("Annual Report 1994.doc", "report") + " ::WORK/");
  run("mattrib -i " + disk + " +h +s ::NOTE.TXT");
  startMachine("C=" + host("c") + ";A=image:" + disk);

  std::vector<dos::find_t> label = findAll("A:\\*.*", 0x08);
  ASSERT_EQ(label.size(), 1u);
  EXPECT_STREQ(label[0].name, "LETTERS");
  EXPECT_TRUE(findAll("A:\\*.*", 0x00).size() == 0);  // hidden and system files stay hidden
  // 0x16 adds directories, hidden and system files to the ordinary ones but not the label, which
  // leaves two entries. NOTE.TXT then shows 0x26: archive 0x20, system 0x04 and hidden 0x02.
  std::vector<dos::find_t> root = findAll("A:\\*.*", 0x16);
  ASSERT_EQ(root.size(), 2u);
  EXPECT_STREQ(root[0].name, "WORK");
  EXPECT_EQ(root[0].attrib, 0x10);
  EXPECT_STREQ(root[1].name, "NOTE.TXT");
  EXPECT_EQ(static_cast<unsigned>(root[1].size), 1500u);
  EXPECT_EQ(static_cast<unsigned>(root[1].attrib), 0x26u);
  // The high byte names attributes an entry must have, where the low byte only lets entries in.
  // With 0x10 up there NOTE.TXT drops out.
  std::vector<dos::find_t> directories = findAll("A:\\*.*", 0x1016);  // directories alone
  ASSERT_EQ(directories.size(), 1u);
  EXPECT_STREQ(directories[0].name, "WORK");
  struct ::stat info {};
  ASSERT_EQ(::stat(host("note.txt").c_str(), &info), 0);
  std::tm local{};
  ::localtime_r(&info.st_mtime, &local);
  unsigned date = root[1].wr_date;
  // A DOS date packs the years since 1980 above bit 9, the month from 1 in bits 5 to 8 and the day
  // below. tm_year counts from 1900 and tm_mon from 0, hence -80 and +1. For 15 June 1994 that is
  // 14 << 9 | 6 << 5 | 15 = 7375.
  EXPECT_EQ(date, unsigned((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday));

  std::vector<dos::find_t> work = findAll("A:\\WORK\\*.*", 0x16);
  // The long name mcopy stored takes directory entries of its own; a count of three shows that
  // they are not listed and that only the short alias appears beside the two dot entries.
  ASSERT_EQ(work.size(), 3u);
  EXPECT_STREQ(work[0].name, ".");
  EXPECT_STREQ(work[1].name, "..");
  EXPECT_STREQ(work[2].name, "ANNUAL~1.DOC");
  EXPECT_EQ(readDos("A:\\WORK\\ANNUAL~1.DOC"), "report");
  EXPECT_EQ(readDos("a:\\note.txt"), std::string(1500, 'n'));
  // Sets the current directory of A:, so the path below, with a drive letter but no backslash, is
  // looked up in WORK.
  ASSERT_EQ(dos::chdir("A:\\WORK"), 0);
  unsigned attributes = 0;
  EXPECT_EQ(dos::_dos_getfileattr("A:ANNUAL~1.DOC", &attributes), 0u);
  EXPECT_EQ(attributes, 0x20u);

  dos::diskfree_t figures{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &figures), 0u);
  // A 720K diskette has 1440 sectors. One boot sector, two FATs of 3 and a root directory of 7
  // leave 1426, or 713 clusters of 2 sectors.
  EXPECT_EQ(figures.total_clusters, 713u);
  EXPECT_EQ(figures.sectors_per_cluster, 2u);
  EXPECT_EQ(figures.bytes_per_sector, 512u);
  EXPECT_EQ(figures.avail_clusters, 713u - fattools::usedClusters(disk));
}

// The reverse direction: DOS calls build up and tear down a tree on a freshly formatted image, and
// the tools judge the result. Files are removed before another is written, so the allocation meets
// a FAT with gaps in it.
TEST_F(ImageDrives, WhatTheDosCallsWriteIsCleanForTheCheckAndReadsBackWithTheTools) {
  std::string disk = host("new.img");
  ASSERT_TRUE(kv::FatVolume::format(disk, kv::DisketteKind::k1440));
  startMachine("C=" + host("c") + ";A=image:" + disk);
  ASSERT_EQ(dos::mkdir("A:\\LETTERS"), 0);
  ASSERT_EQ(dos::mkdir("A:\\LETTERS\\OLD"), 0);
  EXPECT_EQ(dos::mkdir("A:\\LETTERS"), -1);
  // A 1.44M cluster is 512 bytes and holds 16 entries. With the two dot entries and OLD, the
  // directory reaches 43 entries and must grow to 3 clusters. L0.TXT is empty, so a file without a
  // chain is covered as well.
  for (int i = 0; i < 40; ++i) {  // more than one cluster of entries
    std::string name = "A:\\LETTERS\\L" + std::to_string(i) + ".TXT";
    ASSERT_EQ(writeDos(name.c_str(), std::string(100 * i, static_cast<char>('A' + i % 26))), 0u);
  }
  ASSERT_EQ(writeDos("A:\\BIG.DAT", std::string(300000, 'b')), 0u);
  ASSERT_EQ(writeDos("A:\\GONE.DAT", std::string(50000, 'g')), 0u);
  ASSERT_EQ(dos::remove("A:\\GONE.DAT"), 0);
  ASSERT_EQ(dos::remove("A:\\LETTERS\\L7.TXT"), 0);
  // Pieces of 1000 bytes do not line up with the 512-byte clusters, so writes begin and end in the
  // middle of one.
  ASSERT_EQ(writeDos("A:\\AGAIN.DAT", std::string(80000, 'a'), 1000), 0u);
  int handle = dos::open("A:\\BIG.DAT", kOpenReadWrite | kOpenBinary);
  ASSERT_GE(handle, 0);
  // Cuts a chain of 586 clusters down to 2; the disk check below would report the other 584 if
  // they stayed marked as used without an owner.
  EXPECT_EQ(dos::chsize(handle, 1000), 0);
  EXPECT_EQ(dos::filelength(handle), 1000);
  dos::close(handle);
  // The read-only bit has to make the removal below fail; the file's contents are compared later
  // to show that it survived.
  ASSERT_EQ(dos::_dos_setfileattr("A:\\AGAIN.DAT", 0x01), 0u);
  EXPECT_EQ(dos::remove("A:\\AGAIN.DAT"), -1);
  ASSERT_EQ(dos::rmdir("A:\\LETTERS\\OLD"), 0);
  EXPECT_EQ(dos::rmdir("A:\\LETTERS"), -1);  // not empty

  EXPECT_EQ(check(disk), "");
  EXPECT_EQ(mtype(disk, "::BIG.DAT"), std::string(1000, 'b'));
  EXPECT_EQ(mtype(disk, "::AGAIN.DAT"), std::string(80000, 'a'));
  EXPECT_EQ(mtype(disk, "::LETTERS/L39.TXT"), std::string(3900, 'A' + 39 % 26));
  EXPECT_EQ(mtype(disk, "::GONE.DAT"), "");
  std::string listing = run("mdir -i " + disk + " ::LETTERS");
  // The blank after L7 ties the search to the whole base name as mdir pads it.
  EXPECT_EQ(listing.find("L7 "), std::string::npos);
  EXPECT_EQ(listing.find("OLD"), std::string::npos);
  // AGAIN.DAT has no R in its own name, so the letter has to come from the read-only flag.
  EXPECT_NE(run("mattrib -i " + disk + " ::AGAIN.DAT").find("R"), std::string::npos);
}

// Fills first the clusters and then the root directory of a 360K image, as these run out
// separately and give different errors.
TEST_F(ImageDrives, AFullImageFailsAsAFullDisketteAndKeepsWhatIsOnIt) {
  std::string disk = host("full.img");
  ASSERT_TRUE(kv::FatVolume::format(disk, kv::DisketteKind::k360));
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
  // The failing write can still have stored a part, and it counts. 353 free clusters hold 361472
  // bytes: 176 writes of 2048 fit, and the 177th stores 1024 before it gives error 39.
  total += written;
  EXPECT_EQ(status, 39u);
  // Looked at before the next DOS call, which could set errno anew.
  EXPECT_EQ(errno, ENOSPC);
  dos::_dos_close(handle);
  // The diskette has 354 clusters of 1024 bytes, one of them taken by KEEP.TXT.
  EXPECT_EQ(total, (354u - 1u) * 1024u);
  dos::diskfree_t figures{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &figures), 0u);
  EXPECT_EQ(figures.avail_clusters, 0u);
  // A directory needs a cluster for its dot entries, so with none free mkdir fails with 5, access
  // denied, although the root still has free entries.
  EXPECT_EQ(dos::mkdir("A:\\NOROOM"), -1);
  EXPECT_EQ(dos::_doserrno, 5);
  ASSERT_EQ(dos::remove("A:\\FILL.DAT"), 0);
  // The root directory of a 360K diskette has 112 entries. KEEP.TXT holds one and E1 to E111 take
  // the rest. Empty files need no cluster, so the next creation can fail only for want of an
  // entry.
  for (int i = 1; i < 112; ++i) {
    ASSERT_EQ(dos::_dos_creat(("A:\\E" + std::to_string(i)).c_str(), 0, &handle), 0u);
    dos::_dos_close(handle);
  }
  EXPECT_EQ(dos::_dos_creat("A:\\ONEMORE", 0, &handle), 5u);
  EXPECT_EQ(check(disk), "");
  EXPECT_EQ(mtype(disk, "::KEEP.TXT"), "kept");
}

// The box mixes a directory and an image as its diskettes. The swaps go from DISK01 to DISK02, on
// to a new DISK03, round to DISK01, back to DISK03 and at last to DISK04.
TEST_F(ImageDrives, ABoxOfImagesSwapsLikeDirectoriesAndGetsAFreshFormattedImageAfterTheLast) {
  makeDirectory("box/DISK01");
  writeHostFile("box/DISK01/DIR.TXT", 3);
  std::string second = image("box/DISK02.img", "1440", "SECOND");
  run("mcopy -i " + second + " " + quoted("img.txt", "from the image") + " ::IMG.TXT");
  startMachine("C=" + host("c") + ";A=floppy:1.44M:" + host("box"));
  EXPECT_EQ(findAll("A:\\*.*", 0).size(), 1u);
  int handle = -1;
  // Left open over the swap on purpose: the handle belongs to DISK01, and a write through it must
  // not land on DISK02.
  ASSERT_EQ(dos::_dos_open("A:\\DIR.TXT", 2, &handle), 0u);
  ASSERT_TRUE(kv::swapDiskette(1));
  unsigned written = 0;
  EXPECT_EQ(dos::_dos_write(handle, "x", 1, &written), 34u);  // invalid disk change
  dos::_dos_close(handle);
  EXPECT_EQ(readDos("A:\\IMG.TXT"), "from the image");
  EXPECT_STREQ(findAll("A:\\*.*", 0x08).at(0).name, "SECOND");
  ASSERT_EQ(writeDos("A:\\NEW.TXT", "written"), 0u);
  ASSERT_TRUE(kv::swapDiskette(1));
  std::string third = host("box/DISK03.img");
  ASSERT_TRUE(fs::exists(third));
  EXPECT_EQ(check(third), "");
  EXPECT_NE(run("mdir -i " + third + " ::").find("No files"), std::string::npos);
  dos::diskfree_t figures{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &figures), 0u);
  // 2880 sectors less one boot sector, two FATs of 9 and a root directory of 14 leave 2847
  // clusters of one sector.
  EXPECT_EQ(figures.avail_clusters, 2847u);
  EXPECT_EQ(findAll("A:\\*.*", 0).size(), 0u);
  EXPECT_EQ(readHostFile("box/DISK01/DIR.TXT"), "xxx");
  EXPECT_EQ(mtype(second, "::NEW.TXT"), "written");
  // Only looked at, the blank image leaves the box as it comes out; one
  // written on stays.
  ASSERT_TRUE(kv::swapDiskette(1));
  EXPECT_FALSE(fs::exists(third));
  EXPECT_EQ(readDos("A:\\DIR.TXT"), "xxx");
  // Turning back from the first diskette leads to the place after the last, so a blank DISK03 is
  // made again. This time it is written on, and the next swap must keep it and go on to DISK04.
  ASSERT_TRUE(kv::swapDiskette(1, kv::DisketteTurn::previous));
  ASSERT_TRUE(fs::exists(third));
  ASSERT_EQ(writeDos("A:\\ON3.TXT", "kept"), 0u);
  ASSERT_TRUE(kv::swapDiskette(1));
  EXPECT_EQ(mtype(third, "::ON3.TXT"), "kept");
  EXPECT_TRUE(fs::exists(host("box/DISK04.img")));
}

// Each kind of damage is put into a fresh image before the machine starts. Reading must end in the
// expected DOS error, and writing, removing and verifying must leave the bytes unchanged.
TEST_F(ImageDrives, ADamagedImageGivesADosErrorAndStaysAsItWas) {
  struct Damage {
    const char* what;
    std::uint64_t offset;
    std::string bytes;
    int fatValue;  // for cluster 3 when not negative
    unsigned error;
    unsigned char verify;
  };
  // A.TXT has 3000 bytes and so fills clusters 2 to 7, with cluster 3 the second of its chain.
  // Pointing 3 at 2 closes a loop, while 0xEEE (3822) lies past the last cluster, 2848. The root
  // directory starts at sector 19, and bytes 26 and 27 of its first entry hold the first cluster,
  // low byte first: 00 0F is 3840, again outside. The explicit length keeps the zero byte in the
  // string.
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
    // Taken after the damage and before the machine starts, so a change made while starting would
    // show as well.
    std::string before = fattools::readBytes(disk, 0, fs::file_size(disk));
    startMachine("C=" + host("c") + ";A=image:" + disk);
    int handle = -1;
    unsigned status = dos::_dos_open("A:\\A.TXT", 2, &handle);
    // With a bad boot sector the open itself fails and its status is the one compared. In the
    // other cases the file opens and the status comes from the read that follows the chain.
    if (status == 0) {
      char buffer[4096];
      unsigned got = 0;
      status = dos::_dos_read(handle, buffer, sizeof buffer, &got);
      EXPECT_EQ(dos::_dos_write(handle, "x", 1, &got), 19u);  // write protected
      dos::_dos_close(handle);
    }
    EXPECT_EQ(status, damage.error);
    EXPECT_EQ(dos::remove("A:\\A.TXT"), -1);
    dos::find_t result{};
    if (damage.error == 21) {
      EXPECT_EQ(dos::_dos_findfirst("A:\\*.*", 0x16, &result), 21u);
      dos::diskfree_t figures{};
      EXPECT_EQ(dos::_dos_getdiskfree(1, &figures), 21u);
    }
    dos::REGS in{};
    dos::REGS out{};
    // BIOS disk service 4 verifies one sector on drive 0, which is A:. It works on sectors and not
    // on files, so the three images with a bad chain or entry still give 0 and only the zeroed
    // boot sector gives 0x80.
    in.h.ah = 0x04;
    in.h.dl = 0;
    in.h.al = 1;
    dos::int86(0x13, &in, &out);
    EXPECT_EQ(out.h.ah, damage.verify);
    EXPECT_EQ(fattools::readBytes(disk, 0, fs::file_size(disk)), before);
    fs::remove(disk);
  }
}

// Covers a drive mapped to a single image: its kind, a swap, the file being replaced on the host,
// and entries that are refused.
TEST_F(ImageDrives, ImageEntriesOfTheDriveMap) {
  std::string disk = image("d.img", "1200");
  writeHostFile("plain.txt", 1);
  // The kind comes from the boot sector: a 1.2M image shows 2371 clusters.
  startMachine("C=" + host("c") + ";B=image:" + disk);
  dos::diskfree_t figures{};
  ASSERT_EQ(dos::_dos_getdiskfree(2, &figures), 0u);
  // 2400 sectors less one boot sector, two FATs of 7 and a root directory of 14 leave 2371
  // clusters of one sector.
  EXPECT_EQ(figures.total_clusters, 2371u);
  // Swapping a drive of one image puts the same diskette back, at its root.
  ASSERT_EQ(dos::mkdir("B:\\SUB"), 0);
  ASSERT_EQ(dos::chdir("B:\\SUB"), 0);
  ASSERT_TRUE(kv::swapDiskette(2));
  dos::find_t result{};
  char text[80];
  // The swap resets the current directory from B:\SUB to the root, while SUB itself is still on
  // the diskette, as the count of one below shows.
  EXPECT_STREQ(dos::_getdcwd(2, text, sizeof text), "B:\\");
  EXPECT_EQ(findAll("B:\\*.*", 0x10).size(), 1u);
  // Another image put at the path on the host is another diskette; none is an empty drive.
  fs::remove(disk);
  EXPECT_EQ(dos::_dos_findfirst("B:\\*.*", 0x10, &result), 21u);
  image("d.img", "1200");
  run("mcopy -i " + disk + " " + quoted("n.txt", "new") + " ::NEW.TXT");
  EXPECT_EQ(readDos("B:\\NEW.TXT"), "new");
  // Only NEW.TXT is listed; SUB belonged to the image that was removed.
  EXPECT_EQ(findAll("B:\\*.*", 0x10).size(), 1u);
  // Three bad entries: a file that does not exist, a directory where an image file is expected,
  // and no path at all.
  for (const std::string& entry :
       {"A=image:" + host("missing.img"), "A=image:" + host("c"), std::string("A=image:")}) {
    // The statement runs in a process of its own, as a bad entry ends the program. The reset drops
    // the machine already built, so that kv::machine() reads the new KV_DRIVES. An entry wrongly
    // accepted reaches exit(0), which does not match the expected code 2.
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

// However the host puts another file at the image's path, the next DOS call
// reads the diskette that file holds; and with none there the drive is not
// ready. So also once the drive has been asked about often.
TEST_F(ImageDrives, AnotherFileAtTheImagesPathIsAnotherDisketteAtTheNextCall) {
  // An image holding NAME.TXT, whose text tells which image it is.
  auto named = [&](const std::string& relative, const std::string& name) {
    // The directories are made anew here because some swaps below move them away together with the
    // image.
    fs::create_directories(fs::path(host(relative)).parent_path());
    std::string made = image(relative, "720");
    run("mcopy -i " + made + " " + quoted("names/" + name, name) + " ::NAME.TXT");
    return made;
  };
  const std::string disk = named("top/box/a.img", "first");
  startMachine("C=" + host("c") + ";A=image:" + disk);
  // A host drive looked at watches its directory: the image's path is then
  // watched too once the drive has been asked about often.
  findAll("C:\\*.*", 0);
  // Numbers the places things are moved to, so that a later move does not meet an earlier one;
  // what was moved stays there.
  int moved = 0;
  auto moveAway = [&](const std::string& relative) {
    fs::rename(host(relative), host("away" + std::to_string(++moved)));
  };
  // The name serves both as the label of the swap and as the text of NAME.TXT on the new image, so
  // a stale read shows which diskette was served.
  struct Swap {
    const char* name;  // also how the host put it there
    std::function<void()> put;
  };
  // The four ways differ in what changes on the host: the file is replaced by a rename, removed
  // and made again, or carried off with its directory or with the directory above that. In the
  // last two nothing happens to the image's own name within its directory.
  const Swap swaps[] = {
      {"moved onto it", [&] { fs::rename(named("other.img", "moved onto it"), disk); }},
      {"made anew",
       [&] {
         fs::remove(disk);
         named("top/box/a.img", "made anew");
       }},
      {"its directory moved",
       [&] {
         moveAway("top/box");
         named("top/box/a.img", "its directory moved");
       }},
      {"a directory above moved",
       [&] {
         moveAway("top");
         named("top/box/a.img", "a directory above moved");
       }},
  };
  std::string before = "first";
  // The whole series runs once with a single read before each swap and once with 40, so that both
  // ways of noticing a change are exercised.
  for (int often : {1, 40}) {
    for (const Swap& swap : swaps) {
      for (int call = 0; call < often; ++call) {
        ASSERT_EQ(readDos("A:\\NAME.TXT"), before);
      }
      swap.put();
      // The very first call after the swap has to see the new image; there is no second try.
      EXPECT_EQ(readDos("A:\\NAME.TXT"), swap.name) << "asked " << often;
      before = swap.name;
    }
    // Asks again after the last swap, so the removal below also meets a drive that has been asked
    // about often.
    for (int call = 0; call < often; ++call) {
      ASSERT_EQ(readDos("A:\\NAME.TXT"), before);
    }
    fs::rename(disk, host("taken.img"));
    dos::find_t result{};
    EXPECT_EQ(dos::_dos_findfirst("A:\\*.*", 0, &result), 21u) << "asked " << often;
    // Put back so that the second round starts with a diskette in the drive; before still names
    // its text.
    fs::rename(host("taken.img"), disk);
  }
}

// A program the machine runs writes on the image while its parent holds a
// file open there and has read the directory: each sees the other's changes.
TEST_F(ImageDrives, AChildProgramAndItsParentShareTheImage) {
  std::string disk = host("shared.img");
  ASSERT_TRUE(kv::FatVolume::format(disk, kv::DisketteKind::k720));
  startMachine("C=" + host("c") + ";A=image:" + disk);
  ASSERT_EQ(writeDos("A:\\PARENT.TXT", "from the parent"), 0u);
  int handle = -1;
  ASSERT_EQ(dos::_dos_open("A:\\PARENT.TXT", 2, &handle), 0u);
  // Makes the parent read the root directory before the child adds to it, so a listing kept from
  // here would be out of date afterwards.
  EXPECT_EQ(findAll("A:\\*.*", 0).size(), 1u);
  ASSERT_EQ(runChild("WritesOnTheImage"), 0);
  unsigned written = 0;
  // The handle still stands at position 0, so only the first four bytes are replaced and "from the
  // parent" becomes "FROM the parent".
  ASSERT_EQ(dos::_dos_write(handle, "FROM", 4, &written), 0u);
  dos::_dos_close(handle);
  EXPECT_EQ(readDos("A:\\CHILD.TXT"), std::string(5000, 'c'));
  EXPECT_EQ(readDos("A:\\PARENT.TXT"), "FROM the parent");
  EXPECT_EQ(findAll("A:\\SUB\\*.*", 0x10).size(), 2u);
  EXPECT_EQ(check(disk), "");
}

// What a handle writes and the time it sets go into the file's entry on the
// image when it is closed, or before a child program runs, or when its
// program ends; meanwhile this program sees them, and the image holds no
// entry for the new file yet.
TEST_F(ImageDrives, AHandlesChangesReachTheEntryOnTheImageAtItsCloseAndBeforeAChildRuns) {
  std::string disk = image("held.img", "1440");
  startMachine("C=" + host("c") + ";A=image:" + disk);
  int handle = -1;
  ASSERT_EQ(dos::_dos_creat("A:\\OPEN.TXT", 0, &handle), 0u);
  // Searches the raw image for the 11 bytes of the name as an entry stores them. The file's data
  // is all 'o' and "more", so it cannot match by chance.
  auto onImage = [&disk] {
    return fattools::readBytes(disk, 0, fs::file_size(disk)).find(storedName("A:\\OPEN.TXT")) !=
           std::string::npos;
  };
  EXPECT_FALSE(onImage());
  dos::diskfree_t before{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &before), 0u);
  const std::string bytes(3000, 'o');
  unsigned done = 0;
  ASSERT_EQ(dos::_dos_write(handle, bytes.data(), 3000, &done), 0u);
  // 15 June 2010, as 30 years after 1980, and 12:34:00. The child compares against the same two
  // values.
  const unsigned date = (30 << 9) | (6 << 5) | 15;
  const unsigned time = (12 << 11) | (34 << 5);
  ASSERT_EQ(dos::_dos_setftime(handle, date, time), 0u);
  EXPECT_EQ(dos::filelength(handle), 3000);
  dos::diskfree_t after{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &after), 0u);
  // 3000 bytes take 6 clusters of 512. They count as used at once, although the image has no entry
  // for the file yet.
  EXPECT_EQ(before.avail_clusters - after.avail_clusters, 6u);
  EXPECT_FALSE(onImage());

  kv::settleFileBuffers();  // as the machine does before it starts a program
  ASSERT_EQ(runChild("ReadsAFileItsParentHoldsOpen"), 0);
  EXPECT_EQ(check(disk), "");
  ASSERT_EQ(runChild("EndsWithAFileOpen"), 0);
  EXPECT_EQ(check(disk), "");
  EXPECT_EQ(mtype(disk, "::LEFT.TXT"), "left open");
  // The position is still 3000 after the child runs, so this appends and the size becomes 3004.
  // The listing below must show that size before the close.
  ASSERT_EQ(dos::_dos_write(handle, "more", 4, &done), 0u);
  std::uint32_t shown = findAll("A:\\OPEN.TXT", 0).at(0).size;
  EXPECT_EQ(shown, 3004u);
  EXPECT_EQ(dos::_dos_close(handle), 0u);
  EXPECT_EQ(check(disk), "");
  EXPECT_EQ(mtype(disk, "::OPEN.TXT"), bytes + "more");
  std::vector<dos::find_t> found = findAll("A:\\OPEN.TXT", 0);
  ASSERT_EQ(found.size(), 1u);
  unsigned stampDate = found[0].wr_date;
  unsigned stampTime = found[0].wr_time;
  // The bytes written after _dos_setftime and the close itself must not replace the stamp that was
  // set.
  EXPECT_EQ(stampDate, date);
  EXPECT_EQ(stampTime, time);
}

// A handle whose file is removed, or moved by a rename, while it is open never
// reaches the file made afterwards in the slot its entry had, nor leaves
// clusters no entry holds.
TEST_F(ImageDrives, AHandleWhoseFileIsRemovedOrMovedNeverReachesAnotherFile) {
  // One way for an open file to lose its entry, and the file made afterwards. With takesTheSlot
  // the new file must land in the very entry the old one had, the situation in which a handle that
  // only remembered its slot would reach the wrong file.
  struct Case {
    const char* what;
    const char* opened;  // holds 3000 bytes, or none when empty
    bool empty;
    const char* movedTo;   // where a rename puts it; removed when null
    const char* changing;  // the path the removal or rename goes through
    const char* made;      // afterwards, holding "new file" unless the opened file was empty
    bool takesTheSlot;
  };
  const Case cases[] = {
      {"removed, another file in its slot", "A:\\OPEN.TXT", false, nullptr, "A:\\OPEN.TXT",
       "A:\\NEW.TXT", true},
      {"removed, a file of its name in its slot", "A:\\OPEN.TXT", false, nullptr, "A:\\OPEN.TXT",
       "A:\\OPEN.TXT", true},
      {"empty and removed, an empty file of its name in its slot", "A:\\OPEN.TXT", true, nullptr,
       "A:\\OPEN.TXT", "A:\\OPEN.TXT", true},
      {"removed in a sub-directory", "A:\\SUB\\INNER.TXT", false, nullptr, "A:\\SUB\\INNER.TXT",
       "A:\\SUB\\NEW.TXT", true},
      {"removed through another drive of the image, a file of its name in its slot", "A:\\OPEN.TXT",
       false, nullptr, "B:\\OPEN.TXT", "B:\\OPEN.TXT", true},
      {"renamed in its directory", "A:\\OPEN.TXT", false, "A:\\RENAMED.TXT", "A:\\OPEN.TXT",
       "A:\\OPEN.TXT", false},
      {"moved to another directory", "A:\\OPEN.TXT", false, "A:\\SUB\\MOVED.TXT", "A:\\OPEN.TXT",
       "A:\\NEW.TXT", true},
  };
  const std::string old(3000, 'o');
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::string disk = image("h.img", "1440");
    // A: and B: are the same image file, so a change made through one letter has to reach handles
    // opened through the other.
    startMachine("C=" + host("c") + ";A=image:" + disk + ";B=image:" + disk);
    ASSERT_EQ(dos::mkdir("A:\\SUB"), 0);
    std::string contents = test.empty ? "" : old;
    ASSERT_EQ(writeDos(test.opened, contents), 0u);
    ASSERT_EQ(writeDos("A:\\KEEP.TXT", "kept"), 0u);
    std::string bytes = fattools::readBytes(disk, 0, fs::file_size(disk));
    // The offset of the opened file's entry. The contents are 'o' and "kept", so the first match
    // is the entry's name.
    std::uint64_t slot = bytes.find(storedName(test.opened));
    ASSERT_NE(slot, std::string::npos);
    int handle = -1;
    ASSERT_EQ(dos::_dos_open(test.opened, 2, &handle), 0u);

    if (test.movedTo == nullptr) {
      ASSERT_EQ(dos::remove(test.changing), 0);
    } else {
      ASSERT_EQ(dos::rename(test.changing, test.movedTo), 0);
    }
    std::string made = test.empty ? "" : "new file";
    ASSERT_EQ(writeDos(test.made, made), 0u);
    // Makes sure that the case tests what it says: if the new file had taken another entry, the
    // checks below would pass without proving anything. A rename within the directory keeps the
    // slot, so that case is left out.
    if (test.takesTheSlot) {
      ASSERT_EQ(fattools::readBytes(disk, slot, 11), storedName(test.made));
    }
    std::string before = fattools::readBytes(disk, 0, fs::file_size(disk));
    if (test.movedTo == nullptr) {
      // Error 6 is invalid handle. All five calls must give it, and the image must not change by a
      // byte, yet the handle itself can still be closed without an error.
      EXPECT_EQ(callsThrough(handle), "write 6, read 6, length 6, resize 6, time 6");
      EXPECT_TRUE(fattools::readBytes(disk, 0, fs::file_size(disk)) == before) << "image changed";
      EXPECT_EQ(dos::_dos_close(handle), 0u);
    } else {
      // The handle goes with its file to its new entry.
      EXPECT_EQ(callsThrough(handle), "write 0, read 0, length 0, resize 0, time 0");
      unsigned done = 0;
      EXPECT_EQ(dos::_dos_write(handle, "MORE", 4, &done), 0u);
      EXPECT_EQ(dos::_dos_close(handle), 0u);
      // STALE written, 16 bytes read, cut to 2 bytes, then written on at 21.
      EXPECT_EQ(mtype(disk, toolPath(test.movedTo)), "ST" + std::string(19, '\0') + "MORE");
    }
    EXPECT_EQ(check(disk), "");
    EXPECT_EQ(mtype(disk, toolPath(test.made)), made);
    EXPECT_EQ(mtype(disk, "::KEEP.TXT"), "kept");
    // Ends the machine while the image is still there, as the next case makes another diskette at
    // the same path.
    kv::Machine::resetForTesting();
    fs::remove(disk);
  }
}

// Handles on one file see each other's changes: a cut to nothing and the new
// chain that follows.
TEST_F(ImageDrives, HandlesOnOneFileFollowEachOthersChanges) {
  std::string disk = image("one.img", "1440");
  startMachine("C=" + host("c") + ";A=image:" + disk);
  ASSERT_EQ(writeDos("A:\\OPEN.TXT", std::string(3000, 'o')), 0u);
  int first = -1;
  int second = -1;
  ASSERT_EQ(dos::_dos_open("A:\\OPEN.TXT", 2, &first), 0u);
  ASSERT_EQ(dos::_dos_open("A:\\OPEN.TXT", 2, &second), 0u);
  // Frees the whole chain, so the write that follows starts a new one. The first handle was opened
  // while the old chain was in place and must not go on using it.
  ASSERT_EQ(dos::chsize(second, 0), 0);
  unsigned done = 0;
  ASSERT_EQ(dos::_dos_write(second, "fresh", 5, &done), 0u);
  EXPECT_EQ(dos::filelength(first), 5);
  char buffer[32];
  ASSERT_EQ(dos::_dos_read(first, buffer, sizeof buffer, &done), 0u);
  EXPECT_EQ(std::string(buffer, done), "fresh");
  ASSERT_EQ(dos::_dos_write(first, "!", 1, &done), 0u);
  EXPECT_EQ(dos::_dos_close(second), 0u);
  // Creating a file over an existing one empties it but keeps it the same file, so the first
  // handle stays good, unlike after a removal. Its position is 6, and "made again, longer" from
  // there on is "gain, longer".
  ASSERT_EQ(writeDos("A:\\OPEN.TXT", "made again, longer"), 0u);  // emptied on creation
  ASSERT_EQ(dos::_dos_read(first, buffer, sizeof buffer, &done), 0u);
  EXPECT_EQ(std::string(buffer, done), "gain, longer");  // from where "fresh!" ended
  EXPECT_EQ(dos::_dos_close(first), 0u);
  EXPECT_EQ(check(disk), "");
  EXPECT_EQ(mtype(disk, "::OPEN.TXT"), "made again, longer");
}

// Another program removes, renames and writes files this one holds open: the
// handle of a removed or renamed file ends, that of a file it wrote on reads
// what it wrote.
// Damage a check of the disk finds, each made in an image of INTACT.TXT
// (clusters 2 to 9), A.TXT (10 to 15), B.TXT (16) and the directory SUB
// (17): the intact file reads, every write is refused as on a write-protected
// diskette, the drive's slot says damaged, and the image stays byte for byte.
TEST_F(ImageDrives, ADamagedImageIsReadAndNeverWritten) {
  struct Damage {
    const char* what;
    std::function<void(const std::string&)> make;
    bool readable;  // a boot sector that disagrees with the image is no diskette
  };
  // Finds an entry of the root directory by its stored name and returns its offset in the image.
  // The directory starts at sector 19, after the boot sector and two FATs of 9, and has 224
  // entries of 32 bytes. The name must be there, since a failed search is not caught.
  auto entryOf = [](const std::string& disk, const std::string& stored) {
    return fattools::readBytes(disk, 19 * 512, 224 * 32).find(stored) + 19 * 512;
  };
  const Damage cases[] = {
      {"two chains sharing a cluster",
       [&](const std::string& disk) {
         // Bytes 26 and 27 are the first cluster. 12 lies in the middle of A.TXT's chain, so both
         // files then claim clusters 12 to 15.
         fattools::patch(disk, entryOf(disk, "B       TXT") + 26, std::string("\x0C\x00", 2));
       },
       true},
      {"a chain through a free cluster",
       [](const std::string& disk) { fattools::setFatEntry(disk, 12, 200); }, true},
      {"a chain in a loop", [](const std::string& disk) { fattools::setFatEntry(disk, 15, 10); },
       true},
      {"a blank name",
       [&](const std::string& disk) {
         fattools::patch(disk, entryOf(disk, "SUB        "), std::string(11, ' '));
       },
       true},
      {"a control character in a name",
       [&](const std::string& disk) {
         fattools::patch(disk, entryOf(disk, "B       TXT") + 1, "\x01");
       },
       true},
      {"a size its chain does not hold",
       [&](const std::string& disk) {
         // Writes the low half of the size at byte 28: 0x3000 is 12288 bytes, while the file has
         // one cluster of 512.
         fattools::patch(disk, entryOf(disk, "B       TXT") + 28, std::string("\x00\x30", 2));
       },
       true},
      {"a boot sector of one sector",
       [](const std::string& disk) { fattools::patch(disk, 19, std::string("\x01\x00", 2)); },
       false},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.what);
    std::string disk = image("bad.img", "1440");
    run("mcopy -i " + disk + " " + quoted("intact.txt", std::string(4000, 'i')) + " ::INTACT.TXT");
    run("mcopy -i " + disk + " " + quoted("a.txt", std::string(3000, 'a')) + " ::A.TXT");
    run("mcopy -i " + disk + " " + quoted("b.txt", "b") + " ::B.TXT");
    run("mmd -i " + disk + " ::SUB");
    // Done after the tools have finished writing, as they need a sound image to copy onto.
    damage.make(disk);
    std::string before = fattools::readBytes(disk, 0, fs::file_size(disk));
    startMachine("C=" + host("c") + ";A=image:" + disk);
    // 19 is write protected, for an image that can still be read; 21 is not ready, for one not
    // taken as a diskette at all.
    unsigned refused = damage.readable ? 19u : 21u;
    if (damage.readable) {
      EXPECT_EQ(readDos("A:\\INTACT.TXT"), std::string(4000, 'i'));
      EXPECT_EQ(kv::machine().dos.drives[0].damaged, 1);
    }
    // From here on come five ways to change the disk: create, make a directory, remove, rename and
    // set attributes. INTACT.TXT is not itself damaged, so the refusal has to come from the state
    // of the whole image.
    int handle = -1;
    EXPECT_EQ(dos::_dos_creat("A:\\NEW.TXT", 0, &handle), refused);
    EXPECT_EQ(dos::mkdir("A:\\NEWDIR"), -1);
    EXPECT_EQ(dos::_doserrno, static_cast<int>(refused));
    EXPECT_EQ(dos::remove("A:\\INTACT.TXT"), -1);
    EXPECT_EQ(dos::rename("A:\\INTACT.TXT", "A:\\MOVED.TXT"), -1);
    EXPECT_EQ(dos::_dos_setfileattr("A:\\INTACT.TXT", dos::_A_RDONLY), refused);
    EXPECT_TRUE(fattools::readBytes(disk, 0, fs::file_size(disk)) == before) << "image changed";
    if (damage.readable) {
      EXPECT_EQ(mtype(disk, "::INTACT.TXT"), std::string(4000, 'i'));
    }
    fs::remove(disk);
  }
}

// The counterpart of the tests above with the change made by a child program, so that this program
// learns of it only from the image.
TEST_F(ImageDrives, HandlesOnFilesAnotherProgramChangesEndOrFollow) {
  std::string disk = image("two.img", "1440");
  startMachine("C=" + host("c") + ";A=image:" + disk);
  ASSERT_EQ(writeDos("A:\\OPEN.TXT", std::string(3000, 'o')), 0u);
  ASSERT_EQ(writeDos("A:\\NAMED.TXT", "named"), 0u);
  ASSERT_EQ(writeDos("A:\\EMPTY.TXT", ""), 0u);
  std::uint64_t slot = fattools::readBytes(disk, 0, fs::file_size(disk)).find("OPEN    TXT");
  int removed = -1;
  int renamed = -1;
  int written = -1;
  ASSERT_EQ(dos::_dos_open("A:\\OPEN.TXT", 2, &removed), 0u);
  ASSERT_EQ(dos::_dos_open("A:\\NAMED.TXT", 2, &renamed), 0u);
  ASSERT_EQ(dos::_dos_open("A:\\EMPTY.TXT", 2, &written), 0u);
  ASSERT_EQ(runChild("ChangesFilesItsParentHoldsOpen"), 0);
  // Shows that the child's new file took the entry of the removed one, so the handle really does
  // point at another file's slot.
  ASSERT_EQ(fattools::readBytes(disk, slot, 11), "NEW     TXT");
  std::string before = fattools::readBytes(disk, 0, fs::file_size(disk));
  EXPECT_EQ(callsThrough(removed), "write 6, read 6, length 6, resize 6, time 6");
  // A rename by another program ends the handle, whereas one made by the program itself carries
  // the handle along.
  EXPECT_EQ(callsThrough(renamed), "write 6, read 6, length 6, resize 6, time 6");
  EXPECT_TRUE(fattools::readBytes(disk, 0, fs::file_size(disk)) == before) << "image changed";
  char buffer[32];
  unsigned done = 0;
  // The file was empty when this handle was opened; the text and its first cluster came from the
  // child.
  ASSERT_EQ(dos::_dos_read(written, buffer, sizeof buffer, &done), 0u);
  EXPECT_EQ(std::string(buffer, done), "from the child");
  for (int handle : {removed, renamed, written}) {
    EXPECT_EQ(dos::_dos_close(handle), 0u);
  }
  EXPECT_EQ(check(disk), "");
  EXPECT_EQ(mtype(disk, "::NEW.TXT"), "new file");
  EXPECT_EQ(mtype(disk, "::RENAMED.TXT"), "named");
  EXPECT_EQ(mtype(disk, "::EMPTY.TXT"), "from the child");
}

// The child tests skip themselves in an ordinary run, since the drive and files they expect are
// there only when runChild starts them from the parent test.
TEST(ImageDrivesChild, WritesOnTheImage) {
  if (std::getenv("KV_IMAGE_CHILD") == nullptr) {
    GTEST_SKIP() << "runs as the child of AChildProgramAndItsParentShareTheImage";
  }
  // Checked before the first DOS call: it is the parent's A: that has to be reached from here, not
  // one set up by this program.
  ASSERT_FALSE(kv::Machine::instance().created());
  int handle = -1;
  ASSERT_EQ(dos::_dos_creat("A:\\CHILD.TXT", 0, &handle), 0u);
  std::string bytes(5000, 'c');
  unsigned written = 0;
  ASSERT_EQ(dos::_dos_write(handle, bytes.data(), 5000, &written), 0u);
  dos::_dos_close(handle);
  // The parent lists this directory and expects just its two dot entries.
  ASSERT_EQ(dos::mkdir("A:\\SUB"), 0);
}

TEST(ImageDrivesChild, ReadsAFileItsParentHoldsOpen) {
  if (std::getenv("KV_IMAGE_CHILD") == nullptr) {
    GTEST_SKIP() << "runs as the child of "
                    "AHandlesChangesReachTheEntryOnTheImageAtItsCloseAndBeforeAChildRuns";
  }
  int handle = -1;
  ASSERT_EQ(dos::_dos_open("A:\\OPEN.TXT", 0, &handle), 0u);
  std::string bytes(4000, '\0');
  unsigned done = 0;
  // Asks for more than the file holds, so done gives the size as this program sees it, and the
  // comparison checks length and contents together.
  ASSERT_EQ(dos::_dos_read(handle, bytes.data(), 4000, &done), 0u);
  EXPECT_EQ(bytes.substr(0, done), std::string(3000, 'o'));
  unsigned date = 0;
  unsigned time = 0;
  ASSERT_EQ(dos::_dos_getftime(handle, &date, &time), 0u);
  EXPECT_EQ(date, (30u << 9) | (6u << 5) | 15u);
  EXPECT_EQ(time, (12u << 11) | (34u << 5));
  dos::_dos_close(handle);
}

TEST(ImageDrivesChild, EndsWithAFileOpen) {
  if (std::getenv("KV_IMAGE_CHILD") == nullptr) {
    GTEST_SKIP() << "runs as the child of "
                    "AHandlesChangesReachTheEntryOnTheImageAtItsCloseAndBeforeAChildRuns";
  }
  int handle = -1;
  ASSERT_EQ(dos::_dos_creat("A:\\LEFT.TXT", 0, &handle), 0u);
  unsigned written = 0;
  // The handle is deliberately left open. The parent then expects the entry and all 9 bytes on the
  // image, so the end of the program has to bring them there.
  ASSERT_EQ(dos::_dos_write(handle, "left open", 9, &written), 0u);
}

TEST(ImageDrivesChild, ChangesFilesItsParentHoldsOpen) {
  if (std::getenv("KV_IMAGE_CHILD") == nullptr) {
    GTEST_SKIP() << "runs as the child of HandlesOnFilesAnotherProgramChangesEndOrFollow";
  }
  // The removal comes before NEW.TXT is made, as the parent expects that file in the entry freed
  // here.
  ASSERT_EQ(dos::remove("A:\\OPEN.TXT"), 0);
  ASSERT_EQ(dos::rename("A:\\NAMED.TXT", "A:\\RENAMED.TXT"), 0);
  const std::pair<const char*, std::string> writes[] = {{"A:\\NEW.TXT", "new file"},
                                                        {"A:\\EMPTY.TXT", "from the child"}};
  // EMPTY.TXT exists and is held open by the parent; creating it again keeps its entry, which is
  // why the parent's handle can follow it.
  for (const auto& [path, bytes] : writes) {
    int handle = -1;
    ASSERT_EQ(dos::_dos_creat(path, 0, &handle), 0u);
    unsigned written = 0;
    ASSERT_EQ(dos::_dos_write(handle, bytes.data(), static_cast<unsigned>(bytes.size()), &written),
              0u);
    dos::_dos_close(handle);
  }
}

// An image's entry holds its DOS stamp whatever the program's time zone: the
// stamp read back is the one written, before and after the zone changes.
TEST_F(ImageDrives, AFilesStampReadsTheSameInAnyTimeZone) {
  std::string disk = image("zone.img", "1440");
  startMachine("C=" + host("c") + ";A=image:" + disk);
  const unsigned date = (11u << 9) | (3u << 5) | 14u;   // 1991-03-14
  const unsigned time = (9u << 11) | (26u << 5) | 27u;  // 09:26:54
  int handle = -1;
  ASSERT_EQ(dos::_dos_creat("A:\\ZONE.TXT", 0, &handle), 0u);
  ASSERT_EQ(dos::_dos_setftime(handle, date, time), 0u);
  ASSERT_EQ(dos::_dos_close(handle), 0u);
  const char* zone = std::getenv("TZ");
  // Copied into a string because the pointer from getenv may no longer be good once setenv has
  // changed TZ.
  const std::optional<std::string> saved = zone ? std::optional<std::string>(zone) : std::nullopt;
  // Going from UTC to five hours west and back would shift a stamp that was converted through
  // local time on the way. It is read both through a handle and through a directory search.
  for (const char* each : {"UTC0", "EST5", "UTC0"}) {
    ::setenv("TZ", each, 1);
    ::tzset();
    unsigned readDate = 0;
    unsigned readTime = 0;
    ASSERT_EQ(dos::_dos_open("A:\\ZONE.TXT", 0, &handle), 0u);
    EXPECT_EQ(dos::_dos_getftime(handle, &readDate, &readTime), 0u);
    dos::_dos_close(handle);
    EXPECT_EQ(readDate, date) << each;
    EXPECT_EQ(readTime, time) << each;
    std::vector<dos::find_t> found = findAll("A:\\ZONE.TXT", 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].wr_date, date) << each;
    EXPECT_EQ(found[0].wr_time, time) << each;
  }
  // The zone belongs to the whole process, and other tests work out dates in local time, so it is
  // put back, or unset if there was none.
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace dosfstest

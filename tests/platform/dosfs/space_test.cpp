/*
 * Checks the disk figures DOS programs are given and how writes, new entries and removals use up
 * or give back room. The first test feeds plain block counts to the hard disk calculation; the
 * others start a machine over host directories and compare what the DOS calls report with cluster
 * counts worked out by hand. Contents change from two sides, directly on the host and through DOS
 * calls, and both must show in the same free count. With the standard drives, A: is a 1.44M
 * diskette with 512-byte clusters, 2847 when empty, and the sums start from there.
 */
#include "tests/platform/dosfs/dosfs_test_support.h"
// The machine's own headers after the host's.
#include <functional>

#include "platform/dosfs/disk_space.h"

namespace dosfstest {
namespace {

TEST(DosHardDiskFigures, ClusterDoublesThenCountClamps) {
  struct Case {
    std::uint64_t blockSize, blocks, available;
    unsigned sectors, total, free;
  };
  // A count over 65535 doubles the cluster: 100000 blocks of 4096 become 50000 of 16 sectors.
  // Doubling stops at 64 sectors, so 1000000000 blocks still come to 125000000 and are clamped to
  // 65535, while 1000 free blocks shrink by the same factor of 8 to 125. Free room above the total
  // is cut to the total, and a 65536-byte block is split into two clusters of 64 sectors.
  const Case cases[] = {
      {4096, 10000, 5000, 8, 10000, 5000},
      {4096, 100000, 100000, 16, 50000, 50000},
      {4096, 1000000000, 100000000, 64, 65535, 65535},
      {4096, 1000000000, 1000, 64, 65535, 125},
      {512, 70000, 10, 2, 35000, 5},
      {1024, 1000, 2000, 2, 1000, 1000},
      {65536, 100, 50, 64, 200, 100},
  };
  for (const auto& c : cases) {
    kv::DiskFigures figures = kv::hardDiskFigures(c.blockSize, c.blocks, c.available);
    EXPECT_EQ(figures.bytesPerSector, 512) << c.blockSize << " " << c.blocks;
    EXPECT_EQ(figures.sectorsPerCluster, c.sectors) << c.blockSize << " " << c.blocks;
    EXPECT_EQ(figures.totalClusters, c.total) << c.blockSize << " " << c.blocks;
    EXPECT_EQ(figures.availableClusters, c.free) << c.blockSize << " " << c.blocks;
  }
}

class DosSpace : public DosDrivesTest {
 protected:
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value; a
  // failed call is reported with its drive number and the test goes on.
  static dos::diskfree_t figures(unsigned drive) {
    dos::diskfree_t info{};
    EXPECT_EQ(dos::_dos_getdiskfree(drive, &info), 0u) << drive;
    return info;
  }

  // Writes bytes in 2048-byte pieces as the copy does; the bytes that went.
  static unsigned long writeBytes(int handle, unsigned long bytes, unsigned* lastStatus = nullptr) {
    std::string piece(2048, 'w');
    unsigned long total = 0;
    while (total < bytes) {
      // The last piece is cut to what is left, so the total never passes the bytes asked for: 2847
      // * 512 bytes go as 711 full pieces and one of 1536.
      unsigned count = static_cast<unsigned>(std::min<unsigned long>(piece.size(), bytes - total));
      unsigned written = 0;
      unsigned status = dos::_dos_write(handle, piece.data(), count, &written);
      total += written;
      if (lastStatus != nullptr) {
        *lastStatus = status;
      }
      // A short write means the diskette is full. Without leaving here the loop would not end,
      // since the total would stop growing.
      if (written < count) {
        break;
      }
    }
    return total;
  }
};

TEST_F(DosSpace, HardDiskFiguresFitDosArithmetic) {
  startStandardDrives();
  dos::diskfree_t info = figures(3);
  EXPECT_EQ(info.bytes_per_sector, 512);
  EXPECT_GE(info.sectors_per_cluster, 1);
  EXPECT_LE(info.sectors_per_cluster, 64);
  EXPECT_LE(info.avail_clusters, info.total_clusters);
  EXPECT_EQ(dos::_dos_getdiskfree(0, &info), 0u);  // 0 is the current drive
  EXPECT_NE(dos::_dos_getdiskfree(7, &info), 0u);
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(DosSpace, EachDisketteKindHasItsFormattedFigures) {
  struct Case {
    const char* kind;
    unsigned total, sectors, rootEntries;
  };
  // The totals are what remains after the boot sector, two FATs and the root. For 1.44M that is
  // 2880 - 1 - 2 * 9 - 14 = 2847 sectors of one cluster each; for 360K it is 720 - 1 - 2 * 2 - 7 =
  // 708 sectors, or 354 clusters of two. The root's share follows from 32-byte entries: 224 * 32
  // bytes are 14 sectors.
  const Case cases[] = {{"360K", 354, 2, 112},
                        {"720K", 713, 2, 112},
                        {"1.2M", 2371, 1, 224},
                        {"1.44M", 2847, 1, 224}};
  for (const auto& c : cases) {
    std::string box = makeDirectory(std::string("box") + c.kind + "/DISK01");
    // The drive is mapped to the box, the parent directory; DISK01 inside it is the diskette.
    startMachine(std::string("A=floppy:") + c.kind + ":" + fs::path(box).parent_path().string());
    dos::diskfree_t info = figures(1);
    EXPECT_EQ(info.total_clusters, c.total) << c.kind;
    EXPECT_EQ(info.avail_clusters, c.total) << c.kind;
    EXPECT_EQ(info.sectors_per_cluster, c.sectors) << c.kind;
    EXPECT_EQ(info.bytes_per_sector, 512) << c.kind;
    // The root takes exactly its number of entries.
    for (unsigned i = 0; i < c.rootEntries; ++i) {
      int handle = -1;
      std::string name = "A:\\F" + std::to_string(i);
      ASSERT_EQ(dos::_dos_creatnew(name.c_str(), 0, &handle), 0u) << c.kind << " " << i;
      dos::_dos_close(handle);
    }
    int handle = -1;
    // A full root refuses a new entry with error 5, access denied, even though the data clusters
    // are still free.
    EXPECT_EQ(dos::_dos_creatnew("A:\\ONEMORE", 0, &handle), 5u) << c.kind;
    EXPECT_EQ(dos::mkdir("A:\\NEWDIR"), -1) << c.kind;
    EXPECT_FALSE(fs::exists(box + "/ONEMORE"));
    EXPECT_FALSE(fs::exists(box + "/NEWDIR"));
    EXPECT_EQ(info.avail_clusters, figures(1).avail_clusters) << "empty files take no room";
  }
}

TEST_F(DosSpace, FreeClustersFollowTheContents) {
  startStandardDrives();
  writeHostFile("boxa/DISK01/ONE", 1);     // 1 cluster
  writeHostFile("boxa/DISK01/FULL", 512);  // 1
  writeHostFile("boxa/DISK01/MORE", 513);  // 2
  writeHostFile("boxa/DISK01/EMPTY", 0);   // 0
  makeDirectory("boxa/DISK01/DIR");        // 1
  for (int i = 0; i < 20; ++i) {           // 22 entries: 2 clusters for DIR2
    writeHostFile("boxa/DISK01/DIR2/F" + std::to_string(i), 0);
  }
  writeHostFile("boxb/DISK01/HALF", 1025);  // 720K: 1024-byte clusters, 2
  // The terms are ONE, FULL, MORE, DIR and DIR2, which leaves 2840. The root's own entries cost
  // nothing, because the root lies outside the clusters.
  EXPECT_EQ(figures(1).avail_clusters, 2847 - 1 - 1 - 2 - 1 - 2);
  EXPECT_EQ(figures(2).avail_clusters, 713 - 2);
}

TEST_F(DosSpace, LinksCountAsDosSeesThem) {
  startStandardDrives();
  writeHostFile("boxa/DISK01/DATA", 1500);                                     // 3 clusters
  // A link to a file shows up in DOS as a file of its own, so the 1500 bytes are charged twice.
  fs::create_symlink(host("boxa/DISK01/DATA"), host("boxa/DISK01/FILELINK"));  // 3 more
  fs::create_directory_symlink(".", host("boxa/DISK01/SELF"));  // leads back: not walked
  EXPECT_EQ(figures(1).avail_clusters, 2847 - 3 - 3);
}

TEST_F(DosSpace, FillingToTheLastClusterThenTheWriteThatDoesNotFit) {
  startStandardDrives();
  int big = -1;
  ASSERT_EQ(dos::_dos_creatnew("A:\\BIG.DAT", 0, &big), 0u);
  // Exactly the whole data area, 1457664 bytes; the entry for BIG.DAT sits in the root and takes
  // no cluster from it.
  EXPECT_EQ(writeBytes(big, 2847ul * 512), 2847ul * 512);
  EXPECT_EQ(figures(1).avail_clusters, 0);
  // Rewriting inside the file needs no room.
  ASSERT_EQ(dos::chsize(big, 2847l * 512), 0);
  dos::_dos_close(big);

  int more = -1;
  ASSERT_EQ(dos::_dos_creatnew("A:\\MORE.DAT", 0, &more), 0u);  // an entry, no cluster
  char byte = 'x';
  // Starts at a value the call can't return for one byte, so the 0 below proves that the count was
  // set on failure too.
  unsigned written = 99;
  EXPECT_EQ(dos::_dos_write(more, &byte, 1, &written), 39u);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(errno, ENOSPC);
  // Growing a file by changing its size is held to the same room as a write.
  EXPECT_EQ(dos::chsize(more, 10), -1);
  EXPECT_EQ(errno, ENOSPC);
  dos::_dos_close(more);
  EXPECT_EQ(fs::file_size(host("boxa/DISK01/MORE.DAT")), 0u);
  EXPECT_EQ(fs::file_size(host("boxa/DISK01/BIG.DAT")), 2847u * 512);
}

TEST_F(DosSpace, ShortWriteKeepsWhatIsAlreadyThere) {
  startStandardDrives();
  writeHostFile("boxa/DISK01/KEEP.DAT", 1000000, 'k');
  // KEEP.DAT takes 1954 clusters, the last one partly filled, so 893 are left: 457216 bytes, less
  // than the 600000 written below.
  unsigned long room = figures(1).avail_clusters * 512ul;
  int handle = -1;
  ASSERT_EQ(dos::_dos_creatnew("A:\\NEW.DAT", 0, &handle), 0u);
  std::string block(600000, 'n');
  unsigned written = 0;
  // One call both fails and makes progress: error 39 comes back together with the count of bytes
  // that did fit.
  EXPECT_EQ(dos::_dos_write(handle, block.data(), static_cast<unsigned>(block.size()), &written),
            39u);
  EXPECT_EQ(written, room);
  dos::_dos_close(handle);
  EXPECT_EQ(fs::file_size(host("boxa/DISK01/NEW.DAT")), room);
  EXPECT_EQ(readHostFile("boxa/DISK01/KEEP.DAT"), std::string(1000000, 'k'));
  EXPECT_EQ(figures(1).avail_clusters, 0);
  // Removing a file gives its room back at once.
  ASSERT_EQ(dos::remove("A:\\KEEP.DAT"), 0);
  EXPECT_EQ(figures(1).avail_clusters, (1000000 + 511) / 512);
}

TEST_F(DosSpace, RoomIsCountedAfreshForEachFileWritten) {
  startStandardDrives();
  int handle = -1;
  ASSERT_EQ(dos::_dos_creatnew("A:\\FULL.DAT", 0, &handle), 0u);
  EXPECT_EQ(writeBytes(handle, 2847ul * 512), 2847ul * 512);
  dos::_dos_close(handle);
  // Room made on the host is there for the next file DOS writes.
  fs::remove(host("boxa/DISK01/FULL.DAT"));
  ASSERT_EQ(dos::_dos_creatnew("A:\\NEXT.DAT", 0, &handle), 0u);
  EXPECT_EQ(writeBytes(handle, 4096), 4096u);
  dos::_dos_close(handle);
  // Room taken on the host is not written over.
  writeHostFile("boxa/DISK01/HOST.DAT", (2847ul - 8 - 2) * 512);
  ASSERT_EQ(dos::_dos_open("A:\\NEXT.DAT", 1, &handle), 0u);
  unsigned status = 0;
  // The first 4096 bytes go over the file's own 8 clusters and need no room. Of the last piece of
  // 1904 bytes only the 2 free clusters, 1024 bytes, fit: 4096 + 1024 = 5120.
  EXPECT_EQ(writeBytes(handle, 6000, &status), 5120u);
  EXPECT_EQ(status, 39u);
  dos::_dos_close(handle);
}

// Emptying or removing a file just after the room was to be counted afresh
// frees its clusters once.
TEST_F(DosSpace, RoomFreedRightAfterARecountIsFreedOnce) {
  startStandardDrives();
  writeHostFile("boxa/DISK01/ONE", 1000ul * 512);
  writeHostFile("boxa/DISK01/TWO", 1847ul * 512);  // the diskette is full
  int handle = dos::open("A:\\ONE", kOpenWrite | kOpenTruncate | kOpenBinary);
  ASSERT_GE(handle, 0);
  // Truncating ONE freed 1000 clusters. Asking for 2000 shows whether they were credited twice,
  // since more than 1000 would then go in.
  EXPECT_EQ(writeBytes(handle, 2000ul * 512), 1000ul * 512);
  dos::close(handle);

  handle = dos::open("A:\\TWO", kOpenWrite | kOpenBinary);
  ASSERT_GE(handle, 0);
  dos::close(handle);
  ASSERT_EQ(dos::remove("A:\\TWO"), 0);
  ASSERT_EQ(dos::_dos_creatnew("A:\\THREE", 0, &handle), 0u);
  // The same check for a removal: exactly the 1847 clusters of TWO may come back.
  EXPECT_EQ(writeBytes(handle, 2000ul * 512), 1847ul * 512);
  dos::_dos_close(handle);
}

// The count kept between queries follows every change the host and the
// machine's other programs make, wherever on the diskette: after each, it
// agrees with a count made afresh.
TEST_F(DosSpace, KeptCountFollowsEveryChange) {
  writeHostFile("boxa/DISK01/TOP/MID/LOW/OLD.DAT", 600);
  writeHostFile("boxa/DISK01/TOP/GONE/A.DAT", 2000);
  writeHostFile("boxa/DISK01/LINKED.DAT", 100);
  startStandardDrives();
  fs::create_symlink("LINKED.DAT", host("boxa/DISK01/ALSO.DAT"));
  EXPECT_EQ(figures(1).avail_clusters, 2847 - 4 - 2 - 4 - 1 - 1);  // 4 directories
  // Throws the kept count away and counts again, holding the machine's lock over both steps.
  auto countedAfresh = [] {
    kv::Machine::Lock lock(kv::Machine::instance());
    kv::DisketteSpace::invalidate(1);
    return kv::DisketteSpace::freeClusters(1);
  };
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::string disk = host("boxa/DISK01");
  // The order matters: the changes build on each other. The directory that is filled exists only
  // after the move, and the other program writes into the tree made just before it.
  const Change changes[] = {
      {"a file deep down", [&] { writeHostFile("boxa/DISK01/TOP/MID/LOW/NEW.DAT", 5000); }},
      {"a file grown",
       [&] {
         // 600 bytes become 3600, so the file goes from 2 clusters to 8 without any directory
         // being touched.
         std::ofstream(disk + "/TOP/MID/LOW/OLD.DAT", std::ios::app) << std::string(3000, 'g');
       }},
      {"a linked file grown",
       [&] { std::ofstream(disk + "/LINKED.DAT", std::ios::app) << std::string(3000, 'g'); }},
      {"a tree removed", [&] { fs::remove_all(disk + "/TOP/GONE"); }},
      {"a tree moved", [&] { fs::rename(disk + "/TOP/MID", disk + "/MOVED"); }},
      {"a directory filled",
       [&] {
         // The files are empty, so just the directory grows: with LOW, . and .. it has 43 entries,
         // 1376 bytes, which need 3 clusters.
         for (int i = 0; i < 40; ++i) writeHostFile("boxa/DISK01/MOVED/F" + std::to_string(i), 0);
       }},
      {"a new tree", [&] { writeHostFile("boxa/DISK01/NEW/DEEP/ER/X.DAT", 1500); }},
      {"a file written by another program",
       [&] {
         pid_t child = ::fork();
         // The child leaves by _exit, so it doesn't go on with the test or run the parent's exit
         // handlers; its result travels back as the exit status.
         if (child == 0) {
           int handle = -1;
           unsigned written = 0;
           std::string bytes(7000, 'c');
           bool ok = dos::_dos_creatnew("A:\\NEW\\CHILD.DAT", 0, &handle) == 0 &&
                     dos::_dos_write(handle, bytes.data(), 7000, &written) == 0;
           dos::_dos_close(handle);
           ::_exit(ok ? 0 : 1);
         }
         int status = -1;
         ::waitpid(child, &status, 0);
         EXPECT_EQ(status, 0);
       }},
  };
  for (const auto& change : changes) {
    change.make();
    // Must be read before countedAfresh, which discards the count under test.
    unsigned kept = figures(1).avail_clusters;
    EXPECT_EQ(kept, countedAfresh()) << change.what;
  }
  // What the machine writes counts at once.
  int handle = -1;
  ASSERT_EQ(dos::_dos_creatnew("A:\\TOP\\MINE.DAT", 0, &handle), 0u);
  // Taken after the file is created, so the difference below is the 10 clusters of data alone.
  unsigned before = figures(1).avail_clusters;
  EXPECT_EQ(writeBytes(handle, 10 * 512), 10ul * 512);
  dos::_dos_close(handle);
  EXPECT_EQ(figures(1).avail_clusters, before - 10);
  EXPECT_EQ(figures(1).avail_clusters, countedAfresh());
}

TEST_F(DosSpace, SubDirectoryGrowsByClusters) {
  startStandardDrives();
  ASSERT_EQ(dos::mkdir("A:\\SUB"), 0);
  // Sixteen 32-byte entries fill a 512-byte cluster: . and .. and fourteen files.
  for (int i = 0; i < 14; ++i) {
    int handle = -1;
    ASSERT_EQ(dos::_dos_creatnew(("A:\\SUB\\F" + std::to_string(i)).c_str(), 0, &handle), 0u);
    dos::_dos_close(handle);
  }
  EXPECT_EQ(figures(1).avail_clusters, 2847 - 1);
  int filler = -1;
  ASSERT_EQ(dos::_dos_creatnew("A:\\FILL", 0, &filler), 0u);
  // SUB has one cluster, so this takes the remaining 2846 and leaves none for SUB to grow into.
  EXPECT_EQ(writeBytes(filler, (2847ul - 1) * 512), (2847ul - 1) * 512);
  dos::_dos_close(filler);
  int handle = -1;
  // Running out of room for an entry gives error 5, unlike a write of data, which gives 39.
  EXPECT_EQ(dos::_dos_creatnew("A:\\SUB\\F14", 0, &handle), 5u);  // needs a second cluster
  EXPECT_EQ(dos::mkdir("A:\\SUB\\INNER"), -1);
  ASSERT_EQ(dos::remove("A:\\FILL"), 0);
  EXPECT_EQ(dos::_dos_creatnew("A:\\SUB\\F14", 0, &handle), 0u);
  dos::_dos_close(handle);
  EXPECT_EQ(figures(1).avail_clusters, 2847 - 2);
}

TEST_F(DosSpace, EmptyDriveIsNotReady) {
  makeDirectory("c");
  makeDirectory("emptybox");
  // The box exists but holds no diskette, which makes a drive that is known yet not ready.
  startMachine("C=" + host("c") + ";A=floppy:1.44M:" + host("emptybox"));
  dos::diskfree_t info{};
  EXPECT_NE(dos::_dos_getdiskfree(1, &info), 0u);
  EXPECT_STREQ(dos::strerror(errno), "Drive not ready");
  int handle = -1;
  EXPECT_EQ(dos::_dos_open("A:\\X", 0, &handle), 21u);
  EXPECT_STREQ(dos::strerror(errno), "Drive not ready");
  dos::find_t result;
  // The mask 0x37 takes in read-only, hidden, system, directory and archive entries; error 21, not
  // ready, must come back instead of an empty listing.
  EXPECT_EQ(dos::_dos_findfirst("A:\\*.*", 0x37, &result), 21u);
  EXPECT_EQ(dos::chdir("A:\\"), -1);
}

}  // namespace
}  // namespace dosfstest

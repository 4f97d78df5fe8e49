// The FAT12 volume judged by the host's own FAT tools: images they make read
// back right, images we change pass their check and read back byte for byte.
#include "platform/dosfs/fat_volume.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/fat_format.h"
#include "tests/support/fat_tools.h"

namespace {

namespace fs = std::filesystem;
using kv::DosError;
using kv::FatEntry;
using kv::FatFile;
using kv::FatVolume;
using kv::kRootDirectory;
using namespace fattools;

// Checks a FAT volume from both sides: host tools make images that the volume must read, and the
// volume changes images that fsck.fat and mtools then judge. A test usually makes an image, mounts
// it, changes it through the fixture's helpers, then calls check, mtype or readBytes on the image
// file itself. Entries carry their byte offset in the image, and files are opened by that offset.
// Volumes from mountHeld share the fixture's change count, while those from mount stand alone.
// Damaged, scrambled and half-written images test that errors stay inside the file system and that
// a repair loses no finished file.
class FatVolumeTest : public FatToolsTest {
 protected:
  std::unique_ptr<FatVolume> mount(const std::string& image) {
    std::unique_ptr<FatVolume> volume;
    EXPECT_EQ(FatVolume::open(image, volume), DosError::none);
    return volume;
  }

  // Mounted as the machine holds it, its count of changes shared with every
  // volume mounted so.
  std::unique_ptr<FatVolume> mountHeld(const std::string& image) {
    // A failed mount gives null after its failed expectation, so the count is handed over only
    // when there is a volume, and callers still need their own ASSERT_TRUE.
    auto volume = mount(image);
    if (volume) {
      volume->keepWhileHeld(&changes_);
    }
    return volume;
  }

  // A member, so each test starts from 0 and it outlives the volumes a test body holds by its
  // address. The test of a name held twice raises it by hand after patching the image.
  std::uint32_t changes_ = 0;

  // The entry's file, opened as a handle opens it.
  static std::shared_ptr<FatFile> open(FatVolume& volume, const FatEntry& entry) {
    // A failed open still returns an empty file, never null, so callers may write *open(...) in
    // one expression. The test is already marked failed by then.
    std::shared_ptr<FatFile> file;
    EXPECT_EQ(volume.openFile(entry.offset, file), DosError::none) << entry.name;
    return file ? file : std::make_shared<FatFile>();
  }

  // The buffer is 100 bytes longer than the entry says and is cut to the count read. A read that
  // ran past the end of the file would therefore show as extra bytes. The slack also lets a short
  // file be read through an entry that was filled in before its contents were written.
  std::string readAll(FatVolume& volume, const FatEntry& entry) {
    std::string bytes(entry.size + 100, '\0');
    unsigned done = 0;
    EXPECT_EQ(volume.read(*open(volume, entry), 0, bytes.data(),
                          static_cast<unsigned>(bytes.size()), done),
              DosError::none);
    bytes.resize(done);
    return bytes;
  }

  // The entry returned is the one create filled in, before the contents were written, so its size
  // and first cluster do not follow the write. Its offset stays good for openFile and remove.
  // Callers that need the first cluster look the file up again with entry().
  FatEntry makeFile(FatVolume& volume, std::uint16_t directory, const std::string& name,
                    const std::string& contents) {
    FatEntry made;
    EXPECT_EQ(volume.create(directory, name, 0, made), DosError::none) << name;
    unsigned done = 0;
    EXPECT_EQ(volume.write(*open(volume, made), 0, contents.data(),
                           static_cast<unsigned>(contents.size()), done),
              DosError::none);
    EXPECT_EQ(done, contents.size());
    return made;
  }

  // Rounds of a child process writing files, killed at a different moment in
  // each: after a repair by fsck.fat the image is clean and the files written
  // before read back. Files that hold their entry commit it as a handle's close does.
  void killWhileWriting(const std::string& image, bool holdEntries);

  // A missing name fails the test but gives back an empty entry, so the test runs on rather than
  // reading an empty optional.
  FatEntry entry(FatVolume& volume, std::uint16_t directory, const std::string& name) {
    std::optional<FatEntry> found;
    EXPECT_EQ(volume.find(directory, name, found), DosError::none);
    EXPECT_TRUE(found.has_value()) << name;
    return found.value_or(FatEntry{});
  }
};

// The layout expected of one diskette size. The clusters are what remains after the boot sector,
// both FAT copies and the root, divided by the cluster size. For 1440 that is 2880 - 1 - 2 * 9 -
// 14 = 2847 sectors of one cluster each, the root's 224 entries of 32 bytes filling the 14.
struct KindCase {
  kv::DisketteKind kind;
  const char* kilobytes;
  std::uint32_t clusters;
  std::uint32_t sectorsPerCluster;
  std::uint32_t rootEntries;
};

const KindCase kKinds[] = {{kv::DisketteKind::k360, "360", 354, 2, 112},
                           {kv::DisketteKind::k720, "720", 713, 2, 112},
                           {kv::DisketteKind::k1200, "1200", 2371, 1, 224},
                           {kv::DisketteKind::k1440, "1440", 2847, 1, 224}};

TEST_F(FatVolumeTest, ImagesOfTheHostToolsReadBackWithNamesSizesContentsAttributesAndLabel) {
  for (const KindCase& kind : kKinds) {
    SCOPED_TRACE(kind.kilobytes);
    // The label has nine characters, one more than the name part of a directory entry holds, so
    // that the test can see how it is split.
    std::string image =
        makeImage(std::string("k") + kind.kilobytes + ".img", kind.kilobytes, "OLD FILES");
    std::string report = writeHostFile("report.txt", std::string(3000, 'r'));
    std::string longName = writeHostFile("A Long Name.text", "long");
    run("mmd -i " + image + " ::WORK");
    // With -m the copy keeps the host file's modification time, which the date and time comparison
    // below depends on.
    run("mcopy -i " + image + " -m " + report + " ::REPORT.TXT");
    run("mcopy -i " + image + " " + longName + " ::WORK/");
    run("mattrib -i " + image + " +r +h ::REPORT.TXT");

    auto volume = mount(image);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->layout().clusterCount(), kind.clusters);
    EXPECT_EQ(volume->layout().sectorsPerCluster, kind.sectorsPerCluster);
    EXPECT_EQ(volume->layout().rootEntries, kind.rootEntries);
    EXPECT_EQ(volume->layout().kind(), kind.kind);

    std::optional<FatEntry> label;
    ASSERT_EQ(volume->volumeLabel(label), DosError::none);
    ASSERT_TRUE(label);
    // A label is stored in the same 11 bytes as a file name. Read as a name, the first eight give
    // "OLD FILE" and the ninth character falls into the extension.
    EXPECT_EQ(label->name, "OLD FILE.S");

    FatEntry copied = entry(*volume, kRootDirectory, "REPORT.TXT");
    EXPECT_EQ(copied.size, 3000u);
    EXPECT_EQ(readAll(*volume, copied), std::string(3000, 'r'));
    // Only read-only and hidden were set by mattrib; the archive bit comes from mcopy's writing of
    // the file.
    EXPECT_EQ(copied.attributes, kv::kFatReadOnly | kv::kFatHidden | kv::kFatArchive);
    struct ::stat info {};
    ASSERT_EQ(::stat(host("report.txt").c_str(), &info), 0);
    kv::DosTimestamp stamp = kv::dosTimestamp(info.st_mtime);
    EXPECT_EQ(copied.date, stamp.date);
    // The DOS time counts seconds in steps of two, so one unit of difference allows for the two
    // sides rounding an odd second differently.
    EXPECT_NEAR(copied.time, stamp.time, 1);

    FatEntry work = entry(*volume, kRootDirectory, "WORK");
    EXPECT_TRUE(work.isDirectory());
    std::vector<FatEntry> inside;
    ASSERT_EQ(volume->list(work.firstCluster, inside), DosError::none);
    std::vector<std::string> names;
    for (const FatEntry& each : inside) {
      names.push_back(each.name);
    }
    // The long name's own entries must not be listed, only the short one mcopy made: spaces
    // dropped, six letters and ~1, and an extension cut to three. The dot entries come first,
    // which puts the file at index 2 for the read below.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "ALONGN~1.TEX"}));
    EXPECT_EQ(readAll(*volume, inside[2]), "long");

    std::uint32_t free = 0;
    ASSERT_EQ(volume->freeClusters(free), DosError::none);
    // The free count is set against the host tools' count of used clusters, so the two readings of
    // the FAT must agree on every disk size.
    EXPECT_EQ(free, kind.clusters - usedClusters(image));
  }
}

TEST_F(FatVolumeTest, FilesWrittenRemovedAndWrittenAgainPassTheCheckAndReadBack) {
  std::string image = makeImage("w.img", "1440");
  auto volume = mount(image);
  ASSERT_TRUE(volume);
  ASSERT_EQ(volume->makeDirectory(kRootDirectory, "SUB"), DosError::none);
  FatEntry sub = entry(*volume, kRootDirectory, "SUB");
  // More entries than one cluster holds, so the sub-directory grows.
  for (int i = 0; i < 20; ++i) {
    // A cluster here is 512 bytes, or 16 entries. The two dot entries and 20 files make 22, so a
    // second cluster is needed. Sizes run from 1 to 13301 bytes, and each file has its own letter
    // so that a mixed-up cluster would show.
    makeFile(*volume, sub.firstCluster, "F" + std::to_string(i) + ".DAT",
             std::string(700 * i + 1, static_cast<char>('a' + i)));
  }
  makeFile(*volume, kRootDirectory, "ONE.TXT", std::string(5000, '1'));
  FatEntry two = makeFile(*volume, kRootDirectory, "TWO.TXT", std::string(9000, '2'));
  makeFile(*volume, kRootDirectory, "THREE.TXT", std::string(4000, '3'));
  // The entry passed was filled in before the 9000 bytes were written. The clean check further
  // down shows that the removal freed the file's real chain all the same.
  ASSERT_EQ(volume->remove(kRootDirectory, two), DosError::none);
  ASSERT_EQ(volume->remove(sub.firstCluster, entry(*volume, sub.firstCluster, "F3.DAT")),
            DosError::none);
  // Written again into the holes the removals left, past them and in place.
  makeFile(*volume, kRootDirectory, "FOUR.TXT", std::string(20000, '4'));
  auto one = open(*volume, entry(*volume, kRootDirectory, "ONE.TXT"));
  unsigned done = 0;
  // Ten of the 16 bytes replace the file's last ones and six extend it from 5000 to 5006, still
  // inside its tenth cluster, which ends at 5120.
  ASSERT_EQ(volume->write(*one, 4990, "0123456789ABCDEF", 16, done), DosError::none);
  auto three = open(*volume, entry(*volume, kRootDirectory, "THREE.TXT"));
  // Cutting 4000 bytes to 100 leaves one cluster that still holds old '3' bytes past the end. The
  // write at 200 brings those back inside the file, so bytes 100 to 199 must be cleared, or the
  // old contents would show through.
  ASSERT_EQ(volume->resize(*three, 100), DosError::none);
  ASSERT_EQ(volume->write(*three, 200, "X", 1, done), DosError::none);  // a gap of zeros

  EXPECT_EQ(check(image), "");
  EXPECT_EQ(mtype(image, "::ONE.TXT"), std::string(4990, '1') + "0123456789ABCDEF");
  EXPECT_EQ(mtype(image, "::THREE.TXT"), std::string(100, '3') + std::string(100, '\0') + "X");
  EXPECT_EQ(mtype(image, "::FOUR.TXT"), std::string(20000, '4'));
  // The name is gone, so mtype has nothing to print.
  EXPECT_EQ(mtype(image, "::TWO.TXT"), "");
  for (int i = 0; i < 20; ++i) {
    // F3.DAT was removed above; its neighbours must have kept their contents.
    if (i != 3) {
      EXPECT_EQ(mtype(image, "::SUB/F" + std::to_string(i) + ".DAT"),
                std::string(700 * i + 1, static_cast<char>('a' + i)));
    }
  }
}

// Each FAT copy changes in the sectors a write touched and nowhere else: a
// copy that differs from the first elsewhere keeps its own bytes.
TEST_F(FatVolumeTest, EachFatCopyChangesOnlyInTheSectorsAWriteTouched) {
  std::string image = makeImage("copies.img", "1440");
  {
    auto volume = mount(image);
    ASSERT_TRUE(volume);
    // Fills clusters 2 to 401. A FAT12 entry takes one and a half bytes, so entry 402 starts at
    // byte 603, past the FAT's first sector of 512 bytes. The next file's entries then change the
    // second sector alone.
    makeFile(*volume, kRootDirectory, "BIG.DAT", std::string(400 * 512, 'b'));
  }
  const std::uint64_t fat = 512;
  const std::size_t sector = 512;
  const std::size_t copy = 9 * sector;
  // Done while no volume is mounted, so the next mount finds two copies that already differ. The
  // changed byte belongs to clusters of BIG.DAT, which the later write has no need to touch.
  patch(image, fat + copy + 100, "\x5A");  // in the second copy's first sector
  const std::string before = readBytes(image, fat, 2 * copy);
  {
    auto volume = mount(image);
    ASSERT_TRUE(volume);
    // Clusters 402 to 411, whose entries lie in the FAT's second sector.
    makeFile(*volume, kRootDirectory, "SMALL.DAT", std::string(10 * sector, 's'));
  }
  const std::string after = readBytes(image, fat, 2 * copy);
  for (std::size_t at = 0; at < 2 * copy; at += sector) {
    SCOPED_TRACE(at);
    // True for the second sector of either copy, at 512 and at 5120. These two must have changed
    // and must be equal. All the others must be as before, the patched sector included, which
    // shows that the first copy was not simply written over the second.
    if (at % copy == sector) {
      EXPECT_NE(after.substr(at, sector), before.substr(at, sector));
      EXPECT_EQ(after.substr(at, sector), after.substr(sector, sector));
    } else {
      EXPECT_EQ(after.substr(at, sector), before.substr(at, sector));
    }
  }
}

TEST_F(FatVolumeTest, WhileHeldAFreedClusterIsTheFirstANewFileTakes) {
  std::string image = makeImage("h.img", "1440");
  auto volume = mountHeld(image);
  ASSERT_TRUE(volume);
  makeFile(*volume, kRootDirectory, "ONE.TXT", std::string(3000, '1'));
  makeFile(*volume, kRootDirectory, "TWO.TXT", std::string(3000, '2'));
  // Looked up after the write, because the entry makeFile returns does not carry the first cluster
  // given to the file later.
  FatEntry one = entry(*volume, kRootDirectory, "ONE.TXT");
  ASSERT_EQ(volume->remove(kRootDirectory, one), DosError::none);
  makeFile(*volume, kRootDirectory, "THREE.TXT", std::string(1000, '3'));
  // ONE.TXT's 3000 bytes held six clusters, and THREE.TXT's 1000 need two. They must come from the
  // start of the hole, not from the untouched space after TWO.TXT.
  EXPECT_EQ(entry(*volume, kRootDirectory, "THREE.TXT").firstCluster, one.firstCluster);
  auto two = open(*volume, entry(*volume, kRootDirectory, "TWO.TXT"));
  ASSERT_EQ(volume->resize(*two, 0), DosError::none);
  makeFile(*volume, kRootDirectory, "FOUR.TXT", std::string(3000, '4'));
  // THREE.TXT took the first two of the six clusters ONE.TXT had, so the lowest free one is the
  // third, at +2. Four are left in that hole, and FOUR.TXT needs six, so it runs on into the space
  // TWO.TXT held.
  EXPECT_EQ(entry(*volume, kRootDirectory, "FOUR.TXT").firstCluster, one.firstCluster + 2)
      << "after THREE.TXT's two clusters, in the ones TWO.TXT gave up";
  EXPECT_EQ(check(image), "");
  EXPECT_EQ(mtype(image, "::FOUR.TXT"), std::string(3000, '4'));
}

// While held, a directory's names are looked up rather than read through:
// every change to it, by this volume or another of the machine, must show.
TEST_F(FatVolumeTest, WhileHeldFindsFollowEveryChangeOfTheDirectory) {
  std::string image = makeImage("names.img", "1440");
  auto volume = mountHeld(image);
  auto other = mountHeld(image);
  ASSERT_TRUE(volume && other);
  // Looks through the first volume only, whichever volume made the change, so a change by the
  // other one is seen only if the held names are brought up to date.
  auto has = [&](std::uint16_t directory, const std::string& name) {
    std::optional<FatEntry> found;
    EXPECT_EQ(volume->find(directory, name, found), DosError::none);
    return found.has_value();
  };
  ASSERT_EQ(volume->makeDirectory(kRootDirectory, "SUB"), DosError::none);
  // A sub-directory is named to the volume by its first cluster, as the root is by kRootDirectory.
  std::uint16_t sub = entry(*volume, kRootDirectory, "SUB").firstCluster;
  makeFile(*volume, kRootDirectory, "ONE.TXT", "1");
  makeFile(*volume, kRootDirectory, "TWO.TXT", "2");
  makeFile(*volume, sub, "INNER.TXT", "3");
  EXPECT_TRUE(has(kRootDirectory, "ONE.TXT") && has(sub, "INNER.TXT"));
  // The same name must not be found in another directory, so names looked up have to be kept apart
  // by directory.
  EXPECT_FALSE(has(kRootDirectory, "INNER.TXT"));

  ASSERT_EQ(volume->rename(kRootDirectory, entry(*volume, kRootDirectory, "ONE.TXT"),
                           kRootDirectory, "UNO.TXT"),
            DosError::none);
  EXPECT_FALSE(has(kRootDirectory, "ONE.TXT"));
  EXPECT_TRUE(has(kRootDirectory, "UNO.TXT"));
  // A move between directories: the name must leave the root's names and enter the sub-directory's
  // in one call.
  ASSERT_EQ(
      volume->rename(kRootDirectory, entry(*volume, kRootDirectory, "TWO.TXT"), sub, "DOS.TXT"),
      DosError::none);
  EXPECT_FALSE(has(kRootDirectory, "TWO.TXT"));
  EXPECT_TRUE(has(sub, "DOS.TXT"));
  ASSERT_EQ(volume->remove(sub, entry(*volume, sub, "INNER.TXT")), DosError::none);
  EXPECT_FALSE(has(sub, "INNER.TXT"));
  // The freed slot goes to the next new name.
  makeFile(*volume, sub, "AGAIN.TXT", "4");
  EXPECT_TRUE(has(sub, "AGAIN.TXT"));
  // The sub-directory's slots were ".", "..", INNER.TXT and DOS.TXT. INNER.TXT's slot is free
  // again and lies just before DOS.TXT's, one entry of 32 bytes lower.
  EXPECT_EQ(entry(*volume, sub, "AGAIN.TXT").offset, entry(*volume, sub, "DOS.TXT").offset - 32);

  FatEntry made;
  // Made and removed through the second volume, so the first can learn of it only through the
  // image and the shared count.
  ASSERT_EQ(other->create(kRootDirectory, "OTHER.TXT", 0, made), DosError::none);
  EXPECT_TRUE(has(kRootDirectory, "OTHER.TXT"));
  ASSERT_EQ(other->remove(kRootDirectory, made), DosError::none);
  EXPECT_FALSE(has(kRootDirectory, "OTHER.TXT"));
  EXPECT_EQ(check(image), "");
}

// While held, a search for one name is a look-up in the directory's names,
// kept in step with each change: it gives what a read of the whole directory
// gives, the label that bears the name too, and both entries of a name held
// twice.
TEST_F(FatVolumeTest, WhileHeldASearchForOneNameGivesWhatAReadOfTheDirectoryGives) {
  // The label's 11 bytes are the very ones a file ONE.TXT is stored with, so the root holds that
  // name before the file is made.
  std::string image = makeImage("one.img", "1440", "ONE     TXT");
  auto volume = mountHeld(image);
  ASSERT_TRUE(volume);
  const std::vector<std::string> names = {"ONE.TXT", "TWO.TXT", "THREE.TXT", "FOUR.TXT", "."};
  // Compares the held volume's answer with that of a volume mounted afresh at each step. Entries
  // are compared by position, so the order must agree too, and by offset, which tells apart two
  // entries of the same name.
  auto agree = [&](const std::string& step) {
    SCOPED_TRACE(step);
    auto fresh = mount(image);  // not held: reads the directory through
    ASSERT_TRUE(fresh);
    for (const std::string& name : names) {
      kv::WildcardMatcher matcher(name);
      std::vector<FatEntry> held;
      std::vector<FatEntry> read;
      // The matcher is built from a name without wildcards, the case in which a held volume can
      // look the name up.
      ASSERT_EQ(volume->list(kRootDirectory, held, &matcher), DosError::none);
      ASSERT_EQ(fresh->list(kRootDirectory, read, &matcher), DosError::none);
      ASSERT_EQ(held.size(), read.size()) << name;
      for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i].offset, read[i].offset) << name;
        EXPECT_EQ(held[i].size, read[i].size) << name;
      }
    }
  };
  agree("the label alone");
  FatEntry one = makeFile(*volume, kRootDirectory, "ONE.TXT", "1");
  makeFile(*volume, kRootDirectory, "TWO.TXT", "22");
  agree("two files made");
  // The label with the same name stays, so the look-up must drop the file and keep the label.
  ASSERT_EQ(volume->remove(kRootDirectory, one), DosError::none);
  agree("the first removed");
  makeFile(*volume, kRootDirectory, "THREE.TXT", "333");
  agree("a file in its slot");
  ASSERT_EQ(volume->rename(kRootDirectory, entry(*volume, kRootDirectory, "TWO.TXT"),
                           kRootDirectory, "FOUR.TXT"),
            DosError::none);
  agree("renamed");
  FatEntry four = entry(*volume, kRootDirectory, "FOUR.TXT");
  // The offset is where the entry's 11 name bytes begin in the image. Overwriting them turns
  // FOUR.TXT into a second THREE.TXT in another slot.
  patch(image, four.offset, "THREE   TXT");  // damage: a name held twice
  changes_++;  // as another program of the machine would have written it
  agree("a name held twice");
  // This entry still bears the old name FOUR.TXT, but its offset is the patched slot. The other
  // THREE.TXT must stay, as the lookup in the last step finds and removes it.
  ASSERT_EQ(volume->remove(kRootDirectory, four), DosError::none);
  agree("one of them removed");
  ASSERT_EQ(volume->remove(kRootDirectory, entry(*volume, kRootDirectory, "THREE.TXT")),
            DosError::none);
  agree("all removed");
}

// While held, a small read brings the files after it along: whatever is
// written after that, here or by another volume of the machine, reads back.
TEST_F(FatVolumeTest, WhileHeldReadsFollowEveryWriteOfTheData) {
  std::string image = makeImage("data.img", "1440");
  auto volume = mountHeld(image);
  auto other = mountHeld(image);
  ASSERT_TRUE(volume && other);
  FatEntry first = makeFile(*volume, kRootDirectory, "FIRST.TXT", "first");
  makeFile(*volume, kRootDirectory, "SECOND.TXT", "second");
  // Writes from the start of the file without cutting it, so shorter contents leave the old tail
  // in place. The entry is looked up through the volume that writes.
  auto rewrite = [&](FatVolume& writer, const std::string& contents) {
    unsigned done = 0;
    EXPECT_EQ(writer.write(*open(writer, entry(writer, kRootDirectory, "SECOND.TXT")), 0,
                           contents.data(), static_cast<unsigned>(contents.size()), done),
              DosError::none);
  };
  EXPECT_EQ(readAll(*volume, first), "first");
  EXPECT_EQ(readAll(*volume, entry(*volume, kRootDirectory, "SECOND.TXT")), "second");
  rewrite(*volume, "SECOND");
  // The first file is read again before each look at the second, so that a read which brings the
  // following file along happens after the write, too.
  EXPECT_EQ(readAll(*volume, first), "first");
  EXPECT_EQ(readAll(*volume, entry(*volume, kRootDirectory, "SECOND.TXT")), "SECOND");
  rewrite(*other, "2nd");
  EXPECT_EQ(readAll(*volume, first), "first");
  // Three bytes over "SECOND" leave its last three standing.
  EXPECT_EQ(readAll(*volume, entry(*volume, kRootDirectory, "SECOND.TXT")), "2ndOND");
}

// Finds match the stored bytes without building names: they must match as the
// names those bytes read as.
TEST(FatNames, StoredNamesMatchAndAreFoundAsTheNamesTheyReadAs) {
  // Each is the raw 11-byte field, eight for the name and three for the extension, padded with
  // blanks. The literal with \x05 is split because the letters A, B and C after it would be read
  // as more hex digits. In a FAT entry a first byte of 05 stands for E5, which itself marks a
  // removed entry.
  const char* stored[] = {"FOO     TXT",
                          "foo     txt",
                          "\x05"
                          "ABC    DAT",
                          ".          ",
                          "..         ",
                          "A.B     C  ",
                          "AB*     X  ",
                          "   X    Y  ",
                          "           ",
                          "\xE9TE     TXT",
                          "A B     C D"};
  for (const char* name : stored) {
    auto raw = reinterpret_cast<const std::uint8_t*>(name);
    // The short cut from the raw bytes must give the same form as the longer way through the
    // decoded name, even for fields that hold dots, stars or leading blanks.
    EXPECT_EQ(kv::fat::matchedForm(raw), kv::entryForm(kv::fat::decodeName(raw))) << name;
    std::string read = kv::fat::decodeName(raw);
    // The name asked for is put in upper case first, so the field stored as "foo" must also be
    // found as FOO.TXT. The cast to unsigned char is needed because toupper is undefined for
    // negative values, such as a byte E9 in a signed char.
    for (char& c : read) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_TRUE(kv::fat::namedAs(raw, read)) << name;
    // One character more must fail, and below one character less, so a match on the beginning
    // alone is not enough.
    EXPECT_FALSE(kv::fat::namedAs(raw, read + "X")) << name;
    // The field of eleven blanks reads as an empty name, which has no shorter one to try.
    if (!read.empty()) {
      EXPECT_FALSE(kv::fat::namedAs(raw, read.substr(0, read.size() - 1))) << name;
    }
  }
}

TEST(FatNames, NamesNoDosCouldHaveWrittenAreTold) {
  // The sound fields include a high byte, a blank inside the name and the 05 that stands for E5.
  // The others each break one rule: a leading blank, a dot or star or bar or backslash in the
  // field, a control character, or 7F.
  struct Case {
    const char* stored;
    bool sound;
  } cases[] = {{"FOO     TXT", true},
               {"\x05"
                "ABC    DAT",
                true},
               {"\xE9TE     TXT", true},
               {"A B     C D", true},
               {"~1      $$$", true},
               {" FOO    TXT", false},
               {"A.B     C  ", false},
               {"AB*     X  ", false},
               {"A|B     C  ", false},
               {"AB      C\\ ", false},
               {"A\x01      C  ", false},
               {"A\x7F      C  ", false}};
  for (const Case& each : cases) {
    EXPECT_EQ(kv::fat::isSoundShortName(reinterpret_cast<const std::uint8_t*>(each.stored)),
              each.sound)
        << each.stored;
  }
}

TEST_F(FatVolumeTest, AFullDiskWritesWhatFitsAndAFullRootRefusesTheNextFile) {
  std::string image = makeImage("full.img", "720");
  // Bytes past the file system's last sector belong to no one.
  std::ofstream(image, std::ios::binary | std::ios::app) << std::string(4096, '\x5A');
  auto volume = mount(image);
  ASSERT_TRUE(volume);
  std::uint32_t clusterBytes = volume->layout().clusterBytes();
  // A sub-directory with its one cluster of entries all taken.
  ASSERT_EQ(volume->makeDirectory(kRootDirectory, "SUB"), DosError::none);
  std::uint16_t sub = entry(*volume, kRootDirectory, "SUB").firstCluster;
  FatEntry made;
  // Starts at 2 because "." and ".." already take two slots. With clusters of 1024 bytes there are
  // 32 slots, so 30 files fill the directory and the next one would need a new cluster.
  for (std::uint32_t i = 2; i < clusterBytes / 32; ++i) {
    ASSERT_EQ(volume->create(sub, "S" + std::to_string(i), 0, made), DosError::none);
  }
  std::uint32_t free = 0;
  // Counted after the sub-directory has taken its cluster and before FULL.DAT has any, so it is
  // exactly what FULL.DAT can fill: 713 - 1 = 712 clusters.
  ASSERT_EQ(volume->freeClusters(free), DosError::none);
  ASSERT_EQ(volume->create(kRootDirectory, "FULL.DAT", 0, made), DosError::none);
  auto full = open(*volume, made);
  std::string piece(2048, 'f');
  unsigned done = 0;
  std::uint64_t total = 0;
  DosError error = DosError::none;
  while (error == DosError::none) {
    error = volume->write(*full, total, piece.data(), 2048, done);
    // The count is added even for the write that fails, so whatever part of it fitted is in the
    // total. The file must come to 712 * 1024 = 729088 bytes.
    total += done;
  }
  EXPECT_EQ(error, DosError::diskFull);
  EXPECT_EQ(total, std::uint64_t{free} * clusterBytes);
  ASSERT_EQ(volume->freeClusters(free), DosError::none);
  EXPECT_EQ(free, 0u);
  // The total ends on a cluster's edge, so even one byte more needs a new cluster, whether by
  // write or by resize.
  EXPECT_EQ(volume->write(*full, total, "x", 1, done), DosError::diskFull);
  EXPECT_EQ(volume->resize(*full, total + 1), DosError::diskFull);
  // The root still has free slots here, but a new directory needs a cluster for its own entries.
  // The refusal is accessDenied, not the diskFull that a file's write gets, and so it is for a
  // file in the full sub-directory, which cannot grow.
  EXPECT_EQ(volume->makeDirectory(kRootDirectory, "NOROOM"), DosError::accessDenied);
  EXPECT_EQ(volume->create(sub, "NOROOM", 0, made), DosError::accessDenied);

  // SUB and FULL.DAT hold two of the root's 112 slots, so 110 empty files fill it. They can be
  // made on a full disk because an empty file takes no cluster, and the root has a fixed size, so
  // the next one is refused.
  for (std::uint32_t i = 2; i < volume->layout().rootEntries; ++i) {
    ASSERT_EQ(volume->create(kRootDirectory, "E" + std::to_string(i), 0, made), DosError::none);
  }
  EXPECT_EQ(volume->create(kRootDirectory, "ONEMORE", 0, made), DosError::accessDenied);

  EXPECT_EQ(check(image), "");
  EXPECT_EQ(mtype(image, "::FULL.DAT"), std::string(total, 'f'));
  std::ifstream in(image, std::ios::binary);
  // Reads from the end of the file system to the end of the image: the 4096 bytes added at the
  // start must be there unchanged and no longer.
  in.seekg(static_cast<std::streamoff>(volume->layout().bytes()));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4096, '\x5A'));
}

TEST_F(FatVolumeTest, AFreshImageHasTheLayoutOfItsKindAndPassesTheTools) {
  for (const KindCase& kind : kKinds) {
    SCOPED_TRACE(kind.kilobytes);
    std::string image = host(std::string("blank") + kind.kilobytes + ".img");
    ASSERT_TRUE(FatVolume::format(image, kind.kind));
    EXPECT_FALSE(FatVolume::format(image, kind.kind));  // never over an existing file
    EXPECT_EQ(check(image), "");
    EXPECT_NE(run("mdir -i " + image + " ::").find("No files"), std::string::npos);
    auto volume = mount(image);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->layout().clusterCount(), kind.clusters);
    std::uint32_t free = 0;
    ASSERT_EQ(volume->freeClusters(free), DosError::none);
    EXPECT_EQ(free, kind.clusters);
    // The image must be as long as its layout says, with nothing cut off and nothing after the
    // last sector.
    EXPECT_EQ(fs::file_size(image), std::uintmax_t{volume->layout().totalSectors} * 512);
  }
  // Formatting, the refused second attempt included, may leave no file behind whose name starts
  // with a dot.
  for (const auto& leftover : fs::directory_iterator(root_)) {
    EXPECT_NE(leftover.path().filename().string()[0], '.');
  }
}

TEST_F(FatVolumeTest, AnEarlyBootSectorWithoutParametersIsKnownBySize) {
  std::string image = makeImage("early.img", "720");
  run("mcopy -i " + image + " " + writeHostFile("a.txt", "early") + " ::A.TXT");
  // The parameter block gone, the jump and the FAT's media byte still there.
  patch(image, 11, std::string(51, '\0'));
  auto volume = mount(image);
  ASSERT_TRUE(volume);
  // With the parameters gone, the kind can no longer be read from the boot sector; reading A.TXT
  // then proves that the FAT, root and data are looked for in the right places.
  EXPECT_EQ(volume->layout().kind(), kv::DisketteKind::k720);
  EXPECT_EQ(readAll(*volume, entry(*volume, kRootDirectory, "A.TXT")), "early");
}

TEST_F(FatVolumeTest, RemovingALongNamedFileRemovesItsLongNameEntries) {
  std::string image = makeImage("lfn.img", "1440");
  run("mcopy -i " + image + " " + writeHostFile("Quarterly Figures.xlsx", "q") + " ::");
  run("mcopy -i " + image + " " + writeHostFile("keep me.txt", "k") + " ::");
  auto volume = mount(image);
  ASSERT_TRUE(volume);
  // The entry found is the short one. Its long name of 22 characters lies in two more entries
  // before it, 13 characters to each, and these must go with it.
  FatEntry figures = entry(*volume, kRootDirectory, "QUARTE~1.XLS");
  EXPECT_EQ(readAll(*volume, figures), "q");
  ASSERT_EQ(volume->remove(kRootDirectory, figures), DosError::none);
  EXPECT_EQ(check(image), "");
  std::string listing = run("mdir -i " + image + " ::");
  EXPECT_EQ(listing.find("Quarterly"), std::string::npos);
  EXPECT_NE(listing.find("keep me.txt"), std::string::npos);
  // No live long-name entry is left behind in the root.
  std::string root = readBytes(image, volume->layout().rootOffset(), 32 * 16);
  int live = 0;
  for (std::size_t at = 0; at < root.size(); at += 32) {
    // Attribute byte 0F at offset 11 marks a long-name entry. A first byte of E5 means the slot
    // was freed and 0 that it was never used, so neither counts as live.
    if (root[at + 11] == 0x0F && static_cast<unsigned char>(root[at]) != 0xE5 && root[at] != 0) {
      ++live;
    }
  }
  // "keep me.txt" has 11 characters and fits in one long-name entry; a higher count would mean
  // that parts of the removed name were left.
  EXPECT_EQ(live, 1);  // keep me.txt's
}

// One way to damage an image and the errors it must give. With fatCluster at -1 the bytes are put
// at the offset; otherwise fatValue goes into that cluster's FAT entry. onRead counts only when
// the volume opens, and may come from opening the file or from reading it.
struct DamageCase {
  const char* what;
  std::size_t offset;  // into the image, or a FAT entry when fatCluster is set
  std::string bytes;
  int fatCluster;
  int fatValue;
  DosError onOpen;
  DosError onRead;
};

TEST_F(FatVolumeTest, DamagedImagesGiveAnErrorAndAreNeverWrittenOutsideTheFileSystem) {
  // The root's first entry holds A.TXT, its clusters starting at 2.
  const std::size_t rootOffset = 19 * 512;
  // A.TXT has 3000 bytes in clusters 2 to 7, so cluster 3 is the second link: it is sent back to
  // 2, past the last cluster 2848 (F00 is 3840), or to 0, the mark of a free cluster. Offset 19 of
  // the boot sector is the sector count, here 65535 against 2880. Offset 26 of an entry is its
  // first cluster, here FF0 or 4080.
  const DamageCase cases[] = {
      {"zeroed boot sector", 0, std::string(512, '\0'), -1, 0, DosError::notReady, DosError::none},
      {"no jump to boot code", 0, std::string(1, '\0'), -1, 0, DosError::notReady, DosError::none},
      {"more sectors than the image", 19, std::string("\xFF\xFF", 2), -1, 0, DosError::notReady,
       DosError::none},
      {"chain in a loop", 0, "", 3, 2, DosError::none, kv::kDamagedImage},
      {"chain out of range", 0, "", 3, 0xF00, DosError::none, kv::kDamagedImage},
      {"chain reaching a free cluster", 0, "", 3, 0, DosError::none, kv::kDamagedImage},
      {"entry outside the disk", rootOffset + 26, std::string("\xF0\x0F", 2), -1, 0, DosError::none,
       kv::kDamagedImage},
  };
  for (const DamageCase& damage : cases) {
    SCOPED_TRACE(damage.what);
    std::string image = makeImage(std::string("d") + ".img", "1440");
    run("mcopy -i " + image + " " + writeHostFile("a.txt", std::string(3000, 'a')) + " ::A.TXT");
    if (damage.fatCluster >= 0) {
      setFatEntry(image, damage.fatCluster, damage.fatValue);
    } else {
      patch(image, damage.offset, damage.bytes);
    }
    // Taken after the damage and before the mount, so the comparison at the end covers opening,
    // reading and the refused changes alike.
    std::string before = readBytes(image, 0, fs::file_size(image));
    std::unique_ptr<FatVolume> volume;
    ASSERT_EQ(FatVolume::open(image, volume), damage.onOpen);
    if (damage.onOpen == DosError::none) {
      std::optional<FatEntry> found;
      ASSERT_EQ(volume->find(kRootDirectory, "A.TXT", found), DosError::none);
      ASSERT_TRUE(found);
      std::shared_ptr<FatFile> file;
      // The volume may refuse a damaged file at once or only when its chain is read; either is
      // right as long as the error is the one expected.
      DosError error = volume->openFile(found->offset, file);
      if (error == DosError::none) {
        char buffer[4096];
        unsigned done = 0;
        EXPECT_EQ(volume->read(*file, 0, buffer, sizeof buffer, done), damage.onRead);
        // Found damaged when opened: every write is refused as on a write-protected diskette.
        EXPECT_TRUE(volume->damaged());
        EXPECT_EQ(volume->write(*file, 3000, "x", 1, done), DosError::writeProtect);
        // Removal must be refused too: freeing a broken chain could release clusters of other
        // files.
        EXPECT_EQ(volume->remove(kRootDirectory, *found), DosError::writeProtect);
      } else {
        EXPECT_EQ(error, damage.onRead);
      }
    }
    EXPECT_EQ(readBytes(image, 0, fs::file_size(image)), before);
    // The next case makes its image under the same name.
    fs::remove(image);
  }
}

// Images with random bytes through their FAT and directories: every call ends
// with an answer, and the boot sector and what lies past the file system stay.
TEST_F(FatVolumeTest, ScrambledImagesNeverLeadOutsideTheFileSystem) {
  std::string clean = makeImage("clean.img", "360");
  run("mmd -i " + clean + " ::SUB");
  for (int i = 0; i < 6; ++i) {
    run("mcopy -i " + clean + " " + writeHostFile("f.txt", std::string(900 * i + 5, 'f')) + " ::F" +
        std::to_string(i) + ".TXT");
  }
  std::string base = readBytes(clean, 0, fs::file_size(clean));
  // A fixed seed gives the same images on every run with the same C library, so a failing round
  // can be run again.
  std::srand(15);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    std::string bytes = base;
    // Scrambled: FAT, root and the first clusters, where directories start.
    for (int n = 0; n < 40; ++n) {
      // Covers sectors 1 to 20. On this size the two FAT copies and the root take sectors 1 to 11,
      // so the rest falls in the first data clusters, where SUB, made first, has its entries. The
      // boot sector is left out so that the layout stays readable.
      std::size_t at = 512 + static_cast<std::size_t>(std::rand()) % (20 * 512);
      bytes[at] = static_cast<char>(std::rand());
    }
    std::string image = host("scrambled.img");
    std::ofstream(image, std::ios::binary | std::ios::trunc) << bytes << std::string(512, '\x77');
    std::unique_ptr<FatVolume> volume;
    // A refusal to open is an answer too, and leaves nothing more to try in this round.
    if (FatVolume::open(image, volume) != DosError::none) {
      continue;
    }
    // The root, and cluster 2 where SUB was made. The scramble may have made that cluster
    // something else, and it is still used as a directory.
    for (std::uint16_t directory : {kRootDirectory, std::uint16_t{2}}) {
      std::vector<FatEntry> entries;
      (void)volume->list(directory, entries);
      // Results are thrown away because scrambled entries may rightly give errors. What counts is
      // that each call returns and that the bytes checked after the loops are unchanged.
      for (const FatEntry& entry : entries) {
        char buffer[8192];
        unsigned done = 0;
        std::shared_ptr<FatFile> file;
        if (volume->openFile(entry.offset, file) == DosError::none) {
          (void)volume->read(*file, 0, buffer, sizeof buffer, done);
          (void)volume->write(*file, entry.size, buffer, 700, done);
          (void)volume->resize(*file, 3);
        }
        (void)volume->remove(directory, entry);
      }
      FatEntry made;
      (void)volume->create(directory, "NEW.TXT", 0, made);
      (void)volume->makeDirectory(directory, "NEWDIR");
    }
    std::string after = readBytes(image, 0, fs::file_size(image));
    // The image may neither grow nor shrink: a write to a cluster past the end would lengthen the
    // file or hit the 512 marked bytes behind the file system.
    ASSERT_EQ(after.size(), bytes.size() + 512);
    EXPECT_EQ(after.substr(0, 512), bytes.substr(0, 512));
    EXPECT_EQ(after.substr(bytes.size()), std::string(512, '\x77'));
  }
}

TEST_F(FatVolumeTest, AProcessKilledWhileWritingLeavesARepairableImageWithItsClosedFiles) {
  killWhileWriting(makeImage("kill.img", "1440"), false);
}

TEST_F(FatVolumeTest, AProcessKilledWhileHoldingEntriesBackLeavesARepairableImage) {
  killWhileWriting(makeImage("killheld.img", "1440"), true);
}

// A file that holds its entry back, as a handle does: this process sees its
// size, first cluster and time at once, through every volume of the image;
// the image gets them at the commit, or at once where the image without them
// would tell a chain of another length than its own.
TEST_F(FatVolumeTest, AnEntryHeldBackIsSeenHereAtOnceAndReachesTheImageAtItsCommit) {
  std::string image = makeImage("held.img", "1440");
  auto volume = mount(image);
  ASSERT_TRUE(volume);
  FatEntry made;
  ASSERT_EQ(volume->create(kRootDirectory, "HELD.TXT", 0, made), DosError::none);
  // The entry's raw 32 bytes as first written, kept to show later that the image still has them
  // while the volume already gives the new size and time.
  const std::string created = readBytes(image, made.offset, 32);
  std::shared_ptr<FatFile> file;
  // The third argument makes this file hold its entry back; the fixture's own open leaves it out.
  ASSERT_EQ(volume->openFile(made.offset, file, true), DosError::none);
  const std::string bytes(5000, 'h');
  unsigned done = 0;
  ASSERT_EQ(volume->write(*file, 0, bytes.data(), 5000, done), DosError::none);
  // The date packs the years since 1980, the month and the day in 7, 4 and 5 bits; the time packs
  // hours, minutes and two-second steps in 5, 6 and 5.
  const kv::DosTimestamp stamp{static_cast<std::uint16_t>((30 << 9) | (6 << 5) | 15),
                               static_cast<std::uint16_t>((12 << 11) | (34 << 5))};
  ASSERT_EQ(volume->setStamp(*file, stamp), DosError::none);

  FatEntry found = entry(*volume, kRootDirectory, "HELD.TXT");
  EXPECT_EQ(found.size, 5000u);
  EXPECT_NE(found.firstCluster, 0u);
  EXPECT_EQ(found.date, stamp.date);
  EXPECT_EQ(found.time, stamp.time);
  std::vector<FatEntry> listed;
  ASSERT_EQ(volume->list(kRootDirectory, listed), DosError::none);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].size, 5000u);
  std::uint32_t free = 0;
  ASSERT_EQ(volume->freeClusters(free), DosError::none);
  // 5000 bytes need ten clusters of 512. They count as taken at once, although no entry on the
  // image leads to them yet.
  EXPECT_EQ(free, volume->layout().clusterCount() - 10);
  auto other = mount(image);  // another drive of the image in this process
  ASSERT_TRUE(other);
  // On the image alone, the entry and the chain do not fit together at this moment. A second
  // volume in this process must take the held entry into account and not call the image damaged.
  EXPECT_FALSE(other->damaged());
  EXPECT_EQ(readAll(*other, entry(*other, kRootDirectory, "HELD.TXT")), bytes);
  // Other processes see the entry as it was made, its clusters reached by none.
  EXPECT_EQ(readBytes(image, made.offset, 32), created);
  EXPECT_EQ(mtype(image, "::HELD.TXT"), "");

  ASSERT_EQ(volume->commit(*file), DosError::none);
  EXPECT_EQ(check(image), "");
  EXPECT_EQ(mtype(image, "::HELD.TXT"), bytes);
  // Time at offset 22 and date at 24 of the entry, each with its low byte first.
  EXPECT_EQ(
      readBytes(image, made.offset + 22, 4),
      std::string({static_cast<char>(stamp.time & 0xFF), static_cast<char>(stamp.time >> 8),
                   static_cast<char>(stamp.date & 0xFF), static_cast<char>(stamp.date >> 8)}));

  // Ten clusters on the image: bytes more within them need not reach its
  // entry there, an eleventh cluster must at once.
  ASSERT_EQ(volume->write(*file, 5000, "0123456789", 10, done), DosError::none);
  // The file now ends at 5010, within the ten clusters that reach to 5120, so the image may go on
  // saying 5000.
  EXPECT_EQ(mtype(image, "::HELD.TXT").size(), 5000u);
  // Bytes 5118 to 5120 cross into an eleventh cluster, so the image's entry must now say 5121;
  // with 5000 its chain would be one cluster too long. The single byte after it stays in that
  // cluster and is held back again, hence 5121 on the image and 5122 here.
  ASSERT_EQ(volume->write(*file, 5118, "end", 3, done), DosError::none);
  ASSERT_EQ(volume->write(*file, 5121, "!", 1, done), DosError::none);
  EXPECT_EQ(check(image), "");
  EXPECT_EQ(mtype(image, "::HELD.TXT").size(), 5121u);
  EXPECT_EQ(entry(*volume, kRootDirectory, "HELD.TXT").size, 5122u);
  ASSERT_EQ(volume->commit(*file), DosError::none);
  EXPECT_EQ(check(image), "");
  // The 108 zeros are the gap from 5010 to 5117 that no write covered.
  EXPECT_EQ(mtype(image, "::HELD.TXT"), bytes + "0123456789" + std::string(108, '\0') + "end!");
}

// A file made holding its entry leaves its slot free on the image, the end
// of the directory there: before an entry is written past it, it is written
// as it stands, so the image never hides a later entry, wherever a process
// stops.
TEST_F(FatVolumeTest, AnEntryMadeAndHeldBackReachesTheImageBeforeAnyEntryPastIt) {
  std::string image = makeImage("made.img", "1440");
  auto volume = mount(image);
  ASSERT_TRUE(volume);
  // The whole root, 14 sectors from sector 19, to compare with after the first file is made and
  // written.
  const std::string root = readBytes(image, 19 * 512, 14 * 512);
  FatEntry first;
  std::shared_ptr<FatFile> firstFile;
  // Given a place for the file, create opens it as well and holds the new entry back, so there is
  // no separate openFile.
  ASSERT_EQ(volume->create(kRootDirectory, "FIRST.TXT", 0, first, &firstFile), DosError::none);
  unsigned done = 0;
  ASSERT_EQ(volume->write(*firstFile, 0, std::string(3000, 'f').data(), 3000, done),
            DosError::none);
  EXPECT_EQ(readBytes(image, 19 * 512, 14 * 512), root) << "the root as formatted";
  EXPECT_EQ(entry(*volume, kRootDirectory, "FIRST.TXT").size, 3000u);

  FatEntry second;
  std::shared_ptr<FatFile> secondFile;
  ASSERT_EQ(volume->create(kRootDirectory, "SECOND.TXT", 0, second, &secondFile), DosError::none);
  // The first slot still looks free on the image, but it must not be given out twice.
  EXPECT_GT(second.offset, first.offset);
  ASSERT_EQ(volume->write(*secondFile, 0, "second", 6, done), DosError::none);
  ASSERT_EQ(volume->commit(*secondFile), DosError::none);
  // As a process stopped here leaves it.
  EXPECT_EQ(check(image), "");
  // FIRST.TXT was never committed. It is whole on the image because making or writing the second
  // entry forced it out; a zero first byte in its slot would otherwise end the directory before
  // SECOND.TXT.
  EXPECT_EQ(mtype(image, "::FIRST.TXT"), std::string(3000, 'f'));
  EXPECT_EQ(mtype(image, "::SECOND.TXT"), "second");
  // The first file goes on working after its entry was written out early, and a later commit
  // brings the new size.
  ASSERT_EQ(volume->write(*firstFile, 3000, "!", 1, done), DosError::none);
  ASSERT_EQ(volume->commit(*firstFile), DosError::none);
  EXPECT_EQ(check(image), "");
  EXPECT_EQ(mtype(image, "::FIRST.TXT"), std::string(3000, 'f') + "!");
}

// KEEP.TXT and INNER.TXT are complete and their volume is closed before the first fork, so no kill
// may harm them. The rounds share one image, each starting from what the last repair left.
void FatVolumeTest::killWhileWriting(const std::string& image, bool holdEntries) {
  {
    auto volume = mount(image);
    ASSERT_TRUE(volume);
    makeFile(*volume, kRootDirectory, "KEEP.TXT", std::string(30000, 'k'));
    ASSERT_EQ(volume->makeDirectory(kRootDirectory, "DIR"), DosError::none);
    makeFile(*volume, entry(*volume, kRootDirectory, "DIR").firstCluster, "INNER.TXT",
             std::string(7000, 'i'));
  }
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child opens a volume of its own. It leaves only by the kill or by _exit, which skips
      // the clean-up and exit handlers copied from the parent by fork.
      std::unique_ptr<FatVolume> volume;
      if (FatVolume::open(image, volume) != DosError::none) {
        ::_exit(1);
      }
      std::string piece(1500, 'w');
      // Forty names in turn: from the 41st pass on, each pass first removes the file of 40 passes
      // before, so a kill can also fall within a removal or within the reuse of freed clusters.
      for (int n = 0;; ++n) {
        std::string name = "W" + std::to_string(n % 40) + ".TMP";
        std::optional<FatEntry> old;
        (void)volume->find(kRootDirectory, name, old);
        if (old) {
          (void)volume->remove(kRootDirectory, *old);
        }
        FatEntry made;
        std::shared_ptr<FatFile> file;
        // With holdEntries the file comes from create itself and its entry may not be on the image
        // yet; without it the entry is made first and then opened by its offset.
        DosError opened = holdEntries ? volume->create(kRootDirectory, name, 0, made, &file)
                                      : volume->create(kRootDirectory, name, 0, made);
        if (opened != DosError::none ||
            (!holdEntries && volume->openFile(made.offset, file) != DosError::none)) {
          continue;
        }
        unsigned done = 0;
        // Writes 30000 bytes in steps of 1500, which do not fall on cluster edges; the resize
        // after it cuts nearly all of them off again, so chains both grow and shrink in each pass.
        for (int i = 0; i < 20; ++i) {
          (void)volume->write(*file, std::uint64_t(i) * piece.size(), piece.data(),
                              static_cast<unsigned>(piece.size()), done);
        }
        (void)volume->setStamp(*file, kv::dosTimestamp(n));
        (void)volume->resize(*file, n % 7000);
        (void)volume->commit(*file);
      }
    }
    ::usleep(2000 + round * 3000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for, so nothing else writes to the image now. fsck.fat gives a
    // non-zero exit code when it has repaired something, which is expected here, so "true" hides
    // it; the check that follows is the one that judges.
    run("fsck.fat -a " + image + " >/dev/null 2>&1; true");
    EXPECT_EQ(check(image), "");
    EXPECT_EQ(mtype(image, "::KEEP.TXT"), std::string(30000, 'k'));
    EXPECT_EQ(mtype(image, "::DIR/INNER.TXT"), std::string(7000, 'i'));
  }
}

// FAT16 with the largest clusters DOS made (32 KB): a hard disk's volume
// takes it, a diskette's place does not, and what is written reads back by
// mtools with fsck.fat finding nothing wrong.
TEST_F(FatVolumeTest, AHardDiskVolumeOfFat16WithClustersOf32KilobytesIsWrittenInPlace) {
  std::string image = host("fat16.img");
  // 64 sectors of 512 bytes make a cluster of 32 KB. The 140,000 KB then give some 4,370 clusters,
  // above the 4,084 where FAT12 ends, so the volume is true FAT16.
  run("mkfs.fat -F 16 -s 64 -C " + image + " 140000 >/dev/null");
  std::unique_ptr<FatVolume> volume;
  EXPECT_EQ(FatVolume::open(image, volume), DosError::notReady) << "no diskette";
  // The last value tells open that the place is a hard disk; the same image was refused just
  // before without it.
  ASSERT_EQ(FatVolume::open(image, volume, {0, 0, true}), DosError::none);
  EXPECT_TRUE(volume->layout().fat16);
  EXPECT_EQ(volume->layout().clusterBytes(), 32768u);
  std::string big(200000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) {
    // The pattern repeats only every 1280 bytes, which does not divide 32768, so neighbouring
    // clusters differ and swapped ones would show.
    big[i] = static_cast<char>(i * 7 / 5);
  }
  makeFile(*volume, kRootDirectory, "BIG.BIN", big);
  ASSERT_EQ(volume->makeDirectory(kRootDirectory, "DIR"), DosError::none);
  makeFile(*volume, entry(*volume, kRootDirectory, "DIR").firstCluster, "SMALL.TXT", "small");
  std::uint32_t free = 0;
  ASSERT_EQ(volume->freeClusters(free), DosError::none);
  // 200,000 bytes in 7 clusters, the directory and the small file in one each.
  EXPECT_EQ(free, volume->layout().clusterCount() - 9);
  // The volume is closed before the tools look, so they judge what it leaves on the image.
  volume.reset();
  EXPECT_EQ(check(image), "");
  // Compared inside EXPECT_TRUE so that a failure does not print both strings of 200,000 bytes.
  EXPECT_TRUE(mtype(image, "::BIG.BIN") == big);
  EXPECT_EQ(mtype(image, "::DIR/SMALL.TXT"), "small");
  EXPECT_EQ(usedClusters(image), 9u);
}

}  // namespace

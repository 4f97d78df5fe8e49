/*
 * Checks the DOS rename call by setting up files through the host, renaming them by DOS path, and
 * then looking at the host's tree again. The fixture gives each test a fresh C: with two files and
 * a directory. The tests cover a rename in place, a move into a directory, the refusals with their
 * errno values, and the free space of a diskette.
 */
#include "tests/platform/dosfs_test_support.h"
// The machine's own headers after the host's.
#include <cerrno>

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
  ASSERT_EQ(dos::_dos_setfileattr("C:\\OLD.TXT", dos::_A_HIDDEN | dos::_A_RDONLY), 0u);
  // The new name is given in lower case but must appear as NEW.TXT on the host. The hidden and
  // read-only attributes neither block the rename nor get lost in it.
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
    // Cleared for each case, so an error left by the case before cannot pass for this one.
    errno = 0;
    EXPECT_EQ(dos::rename(test.from, test.to), -1);
    EXPECT_EQ(errno, test.error);
  }
  // The cases share one tree, so a refused rename must leave both files with their contents.
  EXPECT_EQ(readHostFile("c/OLD.TXT"), std::string(10, 'o'));
  EXPECT_EQ(readHostFile("c/OTHER.TXT"), std::string(5, 'x'));
  EXPECT_TRUE(hostExists("c/SUB"));
}

TEST_F(DosRename, ADisketteKeepsItsRoom) {
  writeHostFile("boxa/DISK01/FILE.DAT", 5000);
  makeDirectory("boxa/DISK01/DIR");
  dos::diskfree_t before{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &before), 0u);
  ASSERT_EQ(dos::rename("A:\\FILE.DAT", "A:\\DIR\\FILE.DAT"), 0);
  dos::diskfree_t after{};
  ASSERT_EQ(dos::_dos_getdiskfree(1, &after), 0u);
  EXPECT_EQ(after.avail_clusters, before.avail_clusters);
}

}  // namespace
}  // namespace dosfstest

// Hard-disk handles hold small reads and writes in a buffer; whatever one
// handle, the host or a length asks must still see the file as written.
#include "tests/platform/dosfs/dosfs_test_support.h"
// The machine's own headers after the host's.
#include <signal.h>
#include <sys/resource.h>

namespace dosfstest {
namespace {

class DosBuffers : public DosDrivesTest {
 protected:
  void SetUp() override {
    DosDrivesTest::SetUp();
    startStandardDrives();
  }

  static std::string read(int handle, unsigned count) {
    std::string text(count, '\0');
    unsigned done = 0;
    EXPECT_EQ(dos::_dos_read(handle, text.data(), count, &done), 0u);
    text.resize(done);
    return text;
  }

  static void write(int handle, const std::string& text) {
    unsigned done = 0;
    ASSERT_EQ(dos::_dos_write(handle, text.data(), static_cast<unsigned>(text.size()), &done), 0u);
    ASSERT_EQ(done, text.size());
  }

  static std::string numbered(std::size_t n) {
    std::string text(n, '\0');
    for (std::size_t i = 0; i < n; i++) text[i] = static_cast<char>('a' + i % 26);
    return text;
  }
};

TEST_F(DosBuffers, ReadsInSmallPiecesGiveTheWholeFile) {
  writeHostFile("c/BIG.DAT", 0);
  std::ofstream(host("c/BIG.DAT"), std::ios::binary) << numbered(200000);
  int handle = -1;
  ASSERT_EQ(dos::_dos_open("C:\\BIG.DAT", kOpenRead, &handle), 0u);
  std::string text;
  for (std::string piece; !(piece = read(handle, 2048)).empty();) text += piece;
  EXPECT_EQ(text, numbered(200000));
  // A read as large as the buffer or larger comes straight from the host.
  dos::_dos_close(handle);
  ASSERT_EQ(dos::_dos_open("C:\\BIG.DAT", kOpenRead, &handle), 0u);
  EXPECT_EQ(read(handle, 10), numbered(10));
  EXPECT_EQ(read(handle, 100000), numbered(100010).substr(10));
  dos::_dos_close(handle);
}

TEST_F(DosBuffers, WrittenBytesShowBeforeTheClose) {
  int writer = -1;
  ASSERT_EQ(dos::_dos_creatnew("C:\\NEW.DAT", 0, &writer), 0u);
  write(writer, "hello, ");
  write(writer, "world");
  // Its length, its size by name and a second handle all see them.
  EXPECT_EQ(dos::filelength(writer), 12);
  struct dos::stat status {};
  ASSERT_EQ(dos::stat("C:\\NEW.DAT", &status), 0);
  EXPECT_EQ(statSize(status), 12);
  int reader = -1;
  ASSERT_EQ(dos::_dos_open("C:\\NEW.DAT", kOpenRead, &reader), 0u);
  EXPECT_EQ(read(reader, 100), "hello, world");
  dos::_dos_close(reader);
  write(writer, "!");
  ASSERT_EQ(dos::_dos_close(writer), 0u);
  EXPECT_EQ(readHostFile("c/NEW.DAT"), "hello, world!");
}

TEST_F(DosBuffers, AWriteThroughOneHandleShowsInWhatAnotherReadAhead) {
  std::ofstream(host("c/SHARED.DAT"), std::ios::binary) << numbered(100000);
  int reader = -1;
  int writer = -1;
  ASSERT_EQ(dos::_dos_open("C:\\SHARED.DAT", kOpenRead, &reader), 0u);
  EXPECT_EQ(read(reader, 10), numbered(10));
  ASSERT_EQ(dos::_dos_open("C:\\SHARED.DAT", kOpenWrite, &writer), 0u);
  write(writer, std::string(30, '#'));
  // The reader goes on at its own position, over the bytes just written.
  EXPECT_EQ(read(reader, 30), std::string(20, '#') + numbered(40).substr(30));
  dos::_dos_close(writer);
  dos::_dos_close(reader);
}

TEST_F(DosBuffers, ReadAndWriteTakeTurnsOnOneHandle) {
  std::ofstream(host("c/BOTH.DAT"), std::ios::binary) << numbered(100);
  int handle = dos::open("C:\\BOTH.DAT", kOpenReadWrite | kOpenBinary);
  ASSERT_GE(handle, 5);
  write(handle, "12345");
  EXPECT_EQ(read(handle, 5), numbered(10).substr(5));
  write(handle, "XY");
  EXPECT_EQ(dos::filelength(handle), 100);
  dos::close(handle);
  EXPECT_EQ(readHostFile("c/BOTH.DAT").substr(0, 14), "12345fghijXYmn");
}

TEST_F(DosBuffers, HeldBytesReachTheHostWhenAProgramEndsWithoutClosing) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int handle = -1;
    unsigned done = 0;
    if (dos::_dos_creatnew("C:\\LEFT.DAT", 0, &handle) != 0 ||
        dos::_dos_write(handle, "left open", 9, &done) != 0) {
      std::_Exit(1);
    }
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(readHostFile("c/LEFT.DAT"), "left open");
}

// Bytes the host refuses after the write took them fail the close.
TEST_F(DosBuffers, HeldBytesTheHostRefusesFailTheClose) {
  int handle = -1;
  ASSERT_EQ(dos::_dos_creatnew("C:\\LIMIT.DAT", 0, &handle), 0u);
  write(handle, std::string(10000, 'z'));
  struct rlimit kept {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
  struct rlimit limited = kept;
  limited.rlim_cur = 4096;
  auto signal_kept = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  unsigned result = dos::_dos_close(handle);
  ::setrlimit(RLIMIT_FSIZE, &kept);
  ::signal(SIGXFSZ, signal_kept);
  EXPECT_NE(result, 0u);
}

}  // namespace
}  // namespace dosfstest

/*
 * Checks the DOS file calls under the dos namespace by working both sides of one tree: a test puts
 * files on the host, acts on them through DOS paths and handles, then reads the host again, or
 * goes the other way round. Host path c/X and DOS path C:\X name the same file once the fixture
 * has started its drives. The _dos_ calls return a DOS error code directly, while the run-time
 * calls such as open and remove return -1 and leave the reason in errno, so both styles are
 * checked. Tests that need another mount or another user do that part in a forked child and get
 * its verdict through the exit status.
 */
#include "tests/platform/dosfs/dosfs_test_support.h"
// The machine's own headers after the host's.
#include <sched.h>
#include <sys/mount.h>

#include <ctime>
#include <optional>

namespace dosfstest {
namespace {

// The base SetUp has to run before the drives are started, and tests may then add host files to
// the running machine, as most of them do before their first DOS call.
class DosFiles : public DosDrivesTest {
 protected:
  void SetUp() override {
    DosDrivesTest::SetUp();
    startStandardDrives();
  }

  std::string readAll(const char* path) {
    int handle = -1;
    EXPECT_EQ(dos::_dos_open(path, 0, &handle), 0u) << path;
    std::string text;
    char buffer[512];
    unsigned count = 0;
    while (dos::_dos_read(handle, buffer, sizeof buffer, &count) == 0 && count > 0) {
      text.append(buffer, count);
    }
    dos::_dos_close(handle);
    return text;
  }

  // Checks the count as well as the result, because a DOS write can succeed and still store fewer
  // bytes than asked. The ASSERT lines end this helper and not the calling test, which goes on
  // after a failure.
  void writeAll(int handle, const std::string& text) {
    unsigned written = 0;
    ASSERT_EQ(dos::_dos_write(handle, text.data(), static_cast<unsigned>(text.size()), &written),
              0u);
    ASSERT_EQ(written, text.size());
  }
};

TEST_F(DosFiles, HandlesAreSmallNumbersAndRunOutAtTwenty) {
  std::vector<int> handles;
  for (int i = 0; i < 20; ++i) {
    int handle = -1;
    std::string name = "C:\\F" + std::to_string(i);
    ASSERT_EQ(dos::_dos_creatnew(name.c_str(), 0, &handle), 0u) << i;
    // Handles 0 to 4 are the standard devices of a DOS program, so the first file gets 5 and the
    // twentieth gets 24.
    EXPECT_EQ(handle, 5 + i);
    handles.push_back(handle);
  }
  int handle = -1;
  // DOS error 4 means too many open files; errno carries the same refusal as EMFILE.
  EXPECT_EQ(dos::_dos_creatnew("C:\\ONEMORE", 0, &handle), 4u);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_FALSE(hostExists("c/ONEMORE"));  // refused before anything was made
  EXPECT_EQ(dos::open("C:\\F1", kOpenRead), -1);
  EXPECT_EQ(errno, EMFILE);
  // This is handle 8, freed from the middle of the range so that the next open shows which number
  // is reused.
  EXPECT_EQ(dos::_dos_close(handles[3]), 0u);
  EXPECT_EQ(dos::_dos_open("C:\\F1", 0, &handle), 0u);
  EXPECT_EQ(handle, handles[3]);  // the lowest free number comes back
  EXPECT_EQ(dos::_dos_close(handles[3]), 0u);
  // A second close of the same number must fail with 6, invalid handle, just as a number that was
  // never opened does below.
  EXPECT_EQ(dos::_dos_close(handles[3]), 6u);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(dos::close(99), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(DosFiles, OpenModesAndCreation) {
  writeHostFile("c/DATA.TXT", 5, 'd');
  writeHostFile("c/LOCKED.TXT", 3, 'l');
  makeDirectory("c/DIR");
  ASSERT_EQ(dos::_dos_setfileattr("C:\\LOCKED.TXT", 0x01), 0u);
  struct Case {
    const char* path;
    unsigned mode;
    unsigned result;
  };
  // The results are DOS error codes: 2 file not found, 3 path not found, 5 access denied, 12
  // invalid access mode. A missing last name gives 2, but a missing directory on the way gives 3.
  // Modes 0, 1 and 2 are read, write and both, so the read-only file opens in mode 0 alone.
  const Case cases[] = {
      {"C:\\DATA.TXT", 0, 0},   {"C:\\DATA.TXT", 1, 0},   {"C:\\DATA.TXT", 2, 0},
      {"C:\\DATA.TXT", 3, 12},  {"C:\\MISSING", 0, 2},    {"C:\\NODIR\\X", 0, 3},
      {"C:\\DIR", 0, 5},        {"C:\\LOCKED.TXT", 0, 0}, {"C:\\LOCKED.TXT", 1, 5},
      {"C:\\LOCKED.TXT", 2, 5},
  };
  for (const auto& c : cases) {
    int handle = -1;
    EXPECT_EQ(dos::_dos_open(c.path, c.mode, &handle), c.result) << c.path << " mode " << c.mode;
    if (c.result == 0) {
      dos::_dos_close(handle);
    }
  }
  int handle = -1;
  unsigned count = 0;
  char byte = 'z';
  ASSERT_EQ(dos::_dos_open("C:\\DATA.TXT", 0, &handle), 0u);
  EXPECT_EQ(dos::_dos_write(handle, &byte, 1, &count), 5u);  // read-only handle
  dos::_dos_close(handle);

  // _dos_creat empties an existing file; _dos_creatnew refuses it with "file exists".
  ASSERT_EQ(dos::_dos_creat("C:\\DATA.TXT", 0, &handle), 0u);
  dos::_dos_close(handle);
  EXPECT_EQ(readHostFile("c/DATA.TXT"), "");
  EXPECT_EQ(dos::_dos_creatnew("C:\\DATA.TXT", 0, &handle), 80u);
  EXPECT_EQ(dos::_doserrno, 80);
  EXPECT_EQ(errno, EEXIST);
  // The refusal must come before the file is emptied, which the unchanged "lll" proves.
  EXPECT_EQ(dos::_dos_creat("C:\\LOCKED.TXT", 0, &handle), 5u);
  EXPECT_EQ(readHostFile("c/LOCKED.TXT"), "lll");
  // A file created with attributes has them.
  ASSERT_EQ(dos::_dos_creatnew("C:\\HIDDEN.TXT", 0x02, &handle), 0u);
  dos::_dos_close(handle);
  unsigned attributes = 0;
  ASSERT_EQ(dos::_dos_getfileattr("C:\\HIDDEN.TXT", &attributes), 0u);
  EXPECT_EQ(attributes, 0x02u);
}

TEST_F(DosFiles, RunTimeOpenFlags) {
  writeHostFile("c/OLD.TXT", 4, 'o');
  int handle = dos::open("C:\\OLD.TXT", kOpenWrite | kOpenAppend | kOpenBinary);
  // A failed open gives -1 and numbers below 5 belong to the standard devices, so this one
  // comparison covers both.
  ASSERT_GE(handle, 5);
  writeAll(handle, "++");
  EXPECT_EQ(dos::close(handle), 0);
  EXPECT_EQ(readHostFile("c/OLD.TXT"), "oooo++");

  handle = dos::open("C:\\OLD.TXT", kOpenReadWrite | kOpenTruncate);
  ASSERT_GE(handle, 5);
  EXPECT_EQ(dos::filelength(handle), 0);
  dos::close(handle);

  // Create together with exclusive refuses a file that exists, even one that is now empty.
  EXPECT_EQ(dos::open("C:\\OLD.TXT", kOpenReadWrite | kOpenCreate | kOpenExclusive,
                      kPermitRead | kPermitWrite),
            -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(dos::open("C:\\NEW.TXT", kOpenRead), -1);
  EXPECT_EQ(errno, ENOENT);

  // Created without write permission: the file is read-only, the handle still writes.
  handle = dos::open("C:\\RDONLY.TXT", kOpenReadWrite | kOpenCreate, kPermitRead);
  ASSERT_GE(handle, 5);
  writeAll(handle, "abc");
  dos::close(handle);
  unsigned attributes = 0;
  ASSERT_EQ(dos::_dos_getfileattr("C:\\RDONLY.TXT", &attributes), 0u);
  EXPECT_EQ(attributes, 0x01u);
  EXPECT_EQ(readHostFile("c/RDONLY.TXT"), "abc");

  handle = dos::open("C:\\BOTH.TXT", kOpenReadWrite | kOpenCreate, kPermitRead | kPermitWrite);
  ASSERT_GE(handle, 5);
  // _setmode returns the mode that was in force before the call, so each result tells what the
  // previous step left: this call finds text and sets binary, the next finds binary and sets text
  // again.
  EXPECT_EQ(dos::_setmode(handle, kOpenBinary), kOpenText);  // text unless O_BINARY
  EXPECT_EQ(dos::_setmode(handle, kOpenText), kOpenBinary);
  EXPECT_EQ(dos::_setmode(handle, 0x1234), -1);
  EXPECT_EQ(errno, EINVAL);
  dos::close(handle);
}

TEST_F(DosFiles, LengthAndResize) {
  writeHostFile("c/SIZE.DAT", 1000, 's');
  int handle = dos::open("C:\\SIZE.DAT", kOpenReadWrite | kOpenBinary);
  ASSERT_GE(handle, 5);
  EXPECT_EQ(dos::filelength(handle), 1000);
  EXPECT_EQ(dos::chsize(handle, 400), 0);
  EXPECT_EQ(dos::filelength(handle), 400);
  // Growing from 400 back to 1000 must give 600 zero bytes, not the old contents. The host file is
  // read while the handle is still open, so the new size has to reach the host without a close.
  EXPECT_EQ(dos::chsize(handle, 1000), 0);
  std::string text = readHostFile("c/SIZE.DAT");
  EXPECT_EQ(text, std::string(400, 's') + std::string(600, '\0'));
  EXPECT_EQ(dos::chsize(handle, -1), -1);
  EXPECT_EQ(errno, EINVAL);
  dos::close(handle);
  EXPECT_EQ(dos::filelength(handle), -1);
  EXPECT_EQ(errno, EBADF);

  // Changing the size counts as writing, so a handle opened for reading is refused.
  handle = dos::open("C:\\SIZE.DAT", kOpenRead);
  EXPECT_EQ(dos::chsize(handle, 10), -1);
  EXPECT_EQ(errno, EACCES);
  dos::close(handle);
}

TEST_F(DosFiles, RemoveRefusesReadOnlyAndDirectories) {
  writeHostFile("c/GO.TXT", 1);
  writeHostFile("c/STAY.TXT", 1);
  makeDirectory("c/KEEP");
  ASSERT_EQ(dos::_dos_setfileattr("C:\\STAY.TXT", 0x01), 0u);
  EXPECT_EQ(dos::remove("C:\\GO.TXT"), 0);
  EXPECT_FALSE(hostExists("c/GO.TXT"));
  EXPECT_EQ(dos::remove("C:\\GO.TXT"), -1);
  EXPECT_EQ(errno, ENOENT);
  // A host unlink asks for write permission on the directory, not on the file, so this refusal has
  // to come from the DOS side.
  EXPECT_EQ(dos::remove("C:\\STAY.TXT"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_TRUE(hostExists("c/STAY.TXT"));
  EXPECT_EQ(dos::remove("C:\\KEEP"), -1);
  EXPECT_EQ(errno, EACCES);
}

TEST_F(DosFiles, StatReportsSizeTimeAndMode) {
  writeHostFile("c/PROG.EXE", 1234);
  writeHostFile("c/NOTE.TXT", 7);
  makeDirectory("c/SUB");
  ASSERT_EQ(dos::_dos_setfileattr("C:\\NOTE.TXT", 0x01), 0u);
  // The word struct is needed because a function of the same name hides the type; the host's own
  // stat below needs it for the same reason.
  struct dos::stat status;
  ASSERT_EQ(dos::stat("C:\\PROG.EXE", &status), 0);
  EXPECT_EQ(statSize(status), 1234);
  struct ::stat hostStatus {};
  ::stat(host("c/PROG.EXE").c_str(), &hostStatus);
  EXPECT_EQ(statModified(status), hostStatus.st_mtim.tv_sec);
  // 0100000 marks a regular file and 0100 is the owner's execute bit, expected for PROG.EXE but
  // not for NOTE.TXT below.
  EXPECT_EQ(statMode(status), 0100000u | kPermitRead | kPermitWrite | 0100u);
  ASSERT_EQ(dos::stat("C:\\NOTE.TXT", &status), 0);
  EXPECT_EQ(statMode(status), 0100000u | kPermitRead);
  ASSERT_EQ(dos::stat("C:\\SUB", &status), 0);
  // The mask 0170000 keeps the file type, and 0040000 is a directory.
  EXPECT_EQ(statMode(status) & 0170000u, 0040000u);
  // On a DOS disk the root has no directory entry of its own, yet stat must still report it as a
  // directory.
  ASSERT_EQ(dos::stat("C:\\", &status), 0);
  EXPECT_EQ(statMode(status) & 0170000u, 0040000u);
  EXPECT_EQ(dos::stat("C:\\NONE.TXT", &status), -1);
  EXPECT_EQ(errno, ENOENT);
}

// A time set on a handle is the file's time after close, even when the
// program wrote more after setting it.
TEST_F(DosFiles, FileTimeSetOnAHandleOutlastsLaterWrites) {
  int handle = -1;
  ASSERT_EQ(dos::_dos_creat("C:\\STAMP.TXT", 0, &handle), 0u);
  writeAll(handle, "first");
  // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below: 5632
  // + 96 + 14 = 5742.
  const unsigned date = (11u << 9) | (3u << 5) | 14u;   // 1991-03-14
  // A DOS time holds the hour from bit 11, the minutes from bit 5 and the seconds halved, so 27
  // stands for 54 seconds.
  const unsigned time = (9u << 11) | (26u << 5) | 27u;  // 09:26:54
  ASSERT_EQ(dos::_dos_setftime(handle, date, time), 0u);
  // On the host this write alone would move the file's time to now; the stamp has to survive it,
  // both on the open handle and after the close.
  writeAll(handle, " and more");
  unsigned readDate = 0;
  unsigned readTime = 0;
  ASSERT_EQ(dos::_dos_getftime(handle, &readDate, &readTime), 0u);
  EXPECT_EQ(readDate, date);
  EXPECT_EQ(readTime, time);
  ASSERT_EQ(dos::_dos_close(handle), 0u);
  dos::find_t found{};
  ASSERT_EQ(dos::_dos_findfirst("C:\\STAMP.TXT", 0, &found), 0u);
  EXPECT_EQ(found.wr_date, date);
  EXPECT_EQ(found.wr_time, time);
  std::uint32_t size = found.size;  // packed: no reference to it
  // 5 bytes of "first" and 9 of " and more".
  EXPECT_EQ(size, 14u);
  struct ::stat hostStatus {};
  ::stat(host("c/STAMP.TXT").c_str(), &hostStatus);
  std::tm local{};
  std::time_t when = hostStatus.st_mtim.tv_sec;
  ::localtime_r(&when, &local);
  // The stamp is local time, so it is compared after localtime_r; tm_year counts from 1900.
  EXPECT_EQ(local.tm_year, 91);
  EXPECT_EQ(local.tm_sec, 54);

  EXPECT_EQ(dos::_dos_setftime(99, date, time), 6u);
  ASSERT_EQ(dos::_dos_open("C:\\STAMP.TXT", 0, &handle), 0u);
  // The month field is four bits wide and can hold 13, so the value itself has to be checked.
  EXPECT_EQ(dos::_dos_setftime(handle, (11u << 9) | (13u << 5) | 1u, time), 12u);  // month 13
  dos::_dos_close(handle);
}

// The same DOS stamp names another host time once the program's time zone
// changes.
TEST_F(DosFiles, FileTimeFollowsTheTimeZone) {
  const char* zone = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer from getenv, and the optional
  // keeps an unset TZ apart from an empty one.
  const std::optional<std::string> saved = zone ? std::optional<std::string>(zone) : std::nullopt;
  const unsigned date = (11u << 9) | (3u << 5) | 14u;   // 1991-03-14
  const unsigned time = (9u << 11) | (26u << 5) | 27u;  // 09:26:54
  std::int64_t seconds[2] = {};
  // In POSIX notation EST5 lies five hours behind UTC and has no summer time. 09:26:54 there is
  // 14:26:54 UTC, so the second host time must be 18000 seconds later.
  const char* zones[2] = {"UTC0", "EST5"};
  for (int i = 0; i < 2; i++) {
    ::setenv("TZ", zones[i], 1);
    ::tzset();
    int handle = -1;
    ASSERT_EQ(dos::_dos_creat("C:\\ZONE.TXT", 0, &handle), 0u);
    ASSERT_EQ(dos::_dos_setftime(handle, date, time), 0u);
    ASSERT_EQ(dos::_dos_close(handle), 0u);
    struct ::stat hostStatus {};
    ASSERT_EQ(::stat(host("c/ZONE.TXT").c_str(), &hostStatus), 0);
    seconds[i] = hostStatus.st_mtim.tv_sec;
  }
  // TZ belongs to the whole process, so it is put back before the final check for the tests that
  // follow.
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  EXPECT_EQ(seconds[1] - seconds[0], 5 * 3600);
}

TEST_F(DosFiles, AttributesRoundTrip) {
  writeHostFile("c/FILE.TXT", 1);
  makeDirectory("c/DIR");
  // Bits 0x01, 0x02, 0x04 and 0x20 are read-only, hidden, system and archive. The list also steps
  // down, as from 0x27 to 0x06 to 0x00, so that clearing bits is tested too.
  for (unsigned attributes : {0x00u, 0x01u, 0x02u, 0x04u, 0x20u, 0x21u, 0x27u, 0x06u, 0x00u}) {
    ASSERT_EQ(dos::_dos_setfileattr("C:\\FILE.TXT", attributes), 0u) << attributes;
    // Starts at a value not in the list, so a call that leaves it untouched cannot pass.
    unsigned back = 0xFF;
    ASSERT_EQ(dos::_dos_getfileattr("C:\\FILE.TXT", &back), 0u);
    EXPECT_EQ(back, attributes);
    struct ::stat hostStatus {};
    ::stat(host("c/FILE.TXT").c_str(), &hostStatus);
    // Read-only is also kept as the missing owner write permission on the host, so host programs
    // see it.
    EXPECT_EQ((hostStatus.st_mode & S_IWUSR) == 0, (attributes & 0x01) != 0) << attributes;
  }
  ASSERT_EQ(dos::_dos_setfileattr("C:\\FILE.TXT", 0x21), 0u);
  unsigned back = 0;
  char text[16] = {};
  // getxattr adds no ending zero; the cleared buffer with its last byte held back supplies one for
  // the string comparison.
  ASSERT_GT(::getxattr(host("c/FILE.TXT").c_str(), "user.DOSATTRIB", text, sizeof text - 1), 0);
  EXPECT_STREQ(text, "0x21");
  // Bits the host took away are written again, though DOS had set them before.
  ASSERT_EQ(dos::_dos_setfileattr("C:\\FILE.TXT", 0x20), 0u);
  ASSERT_EQ(dos::_dos_getfileattr("C:\\FILE.TXT", &back), 0u);
  ASSERT_EQ(::removexattr(host("c/FILE.TXT").c_str(), "user.DOSATTRIB"), 0);
  ASSERT_EQ(dos::_dos_setfileattr("C:\\FILE.TXT", 0x20), 0u);
  EXPECT_GT(::getxattr(host("c/FILE.TXT").c_str(), "user.DOSATTRIB", text, sizeof text - 1), 0);
  // Bits DOS would not set on a file.
  for (unsigned refused : {0x08u, 0x10u, 0x40u, 0x80u}) {
    // 0x08 is the volume label and 0x10 the directory bit, neither of which can be given to a
    // file.
    EXPECT_EQ(dos::_dos_setfileattr("C:\\FILE.TXT", refused), 5u) << refused;
  }
  // A directory keeps its bit; read-only does not make it refuse new files.
  ASSERT_EQ(dos::_dos_setfileattr("C:\\DIR", 0x02), 0u);
  ASSERT_EQ(dos::_dos_getfileattr("C:\\DIR", &back), 0u);
  EXPECT_EQ(back, 0x12u);
  // The directory bit is accepted here, though it was refused on a file, and the read-only bit is
  // dropped without an error.
  ASSERT_EQ(dos::_dos_setfileattr("C:\\DIR", 0x11), 0u);
  ASSERT_EQ(dos::_dos_getfileattr("C:\\DIR", &back), 0u);
  EXPECT_EQ(back, 0x10u);
  EXPECT_EQ(dos::_dos_getfileattr("C:\\MISSING", &back), 2u);
}

// A file system without user extended attributes (ramfs) keeps read-only
// only; setting the other bits still succeeds and they read back clear.
TEST_F(DosFiles, AttributesOnAHostThatCannotKeepThem) {
  makeDirectory("ram");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child takes a mount namespace of its own and makes the mounts private, so that the ramfs
    // neither shows outside it nor outlives it. Status 77 tells the parent that the host does not
    // allow this.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", host("ram").c_str(), "ramfs", 0, nullptr) != 0) {
      ::_exit(77);
    }
    startMachine("C=" + host("ram"));
    int handle = -1;
    unsigned attributes = 0xFF;
    // A failed EXPECT in the child would not reach the parent's test result, so the number of the
    // failing step becomes the exit status, with 0 for success.
    int step = 1;
    if (dos::_dos_creatnew("C:\\FILE.TXT", 0, &handle) != 0) ::_exit(step);
    dos::_dos_close(handle);
    ++step;
    if (dos::_dos_setfileattr("C:\\FILE.TXT", 0x26) != 0) ::_exit(step);
    ++step;
    // All of 0x26 is lost here, whereas 0x21 below keeps its read-only bit, which needs no
    // extended attribute.
    if (dos::_dos_getfileattr("C:\\FILE.TXT", &attributes) != 0 || attributes != 0) ::_exit(step);
    ++step;
    if (dos::_dos_setfileattr("C:\\FILE.TXT", 0x21) != 0) ::_exit(step);
    ++step;
    if (dos::_dos_getfileattr("C:\\FILE.TXT", &attributes) != 0 || attributes != 0x01)
      ::_exit(step);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) {
    GTEST_SKIP() << "no mount namespace here to make a file system without extended attributes";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "step that failed";
}

// A file of another host user that everyone may write: creating it again
// empties it, but only its owner may make it read-only, so the create fails
// instead of handing back a file without the attribute asked for.
TEST_F(DosFiles, ACreateFailsWhenTheFileCannotTakeItsAttributes) {
  writeHostFile("c/SHARED.TXT", 5, 's');
  // The other user must be able to pass through both directories to reach the file.
  fs::permissions(root_, fs::perms::all);
  fs::permissions(host("c"), fs::perms::all);
  // All permissions less the execute bits make 0666, so emptying the file is allowed to anyone,
  // while changing its mode remains with its owner.
  fs::permissions(host("c/SHARED.TXT"), fs::perms::all & ~fs::perms::others_exec &
                                            ~fs::perms::group_exec & ~fs::perms::owner_exec);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The group goes first, because once the user is changed the process may no longer change its
    // group. Neither step can be undone, hence the child.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(77);
    }
    int handle = -1;
    ::_exit(static_cast<int>(dos::_dos_creat("C:\\SHARED.TXT", 0x01, &handle)));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) {
    GTEST_SKIP() << "no second host user to be";
  }
  // The child's exit status is the DOS result itself, here 5 for access denied.
  EXPECT_EQ(WEXITSTATUS(status), 5);
  unsigned attributes = 0xFF;
  ASSERT_EQ(dos::_dos_getfileattr("C:\\SHARED.TXT", &attributes), 0u);
  EXPECT_EQ(attributes & 0x01u, 0u);
}

TEST_F(DosFiles, DirectoriesMadeAndRemoved) {
  EXPECT_EQ(dos::mkdir("C:\\new"), 0);
  EXPECT_TRUE(fs::is_directory(host("c/NEW")));  // stored as DOS stores names
  EXPECT_EQ(dos::mkdir("C:\\NEW"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(dos::mkdir("C:\\NONE\\SUB"), -1);  // one level at a time
  EXPECT_EQ(dos::mkdir("C:\\NEW\\SUB"), 0);
  EXPECT_EQ(dos::rmdir("C:\\NEW"), -1);  // not empty
  ASSERT_EQ(dos::chdir("C:\\NEW\\SUB"), 0);
  // The directory is empty, so being current is the sole reason for the refusal; after the chdir
  // to the root the same call succeeds.
  EXPECT_EQ(dos::rmdir("C:\\NEW\\SUB"), -1);  // the current directory
  ASSERT_EQ(dos::chdir("C:\\"), 0);
  EXPECT_EQ(dos::rmdir("C:\\NEW\\SUB"), 0);
  EXPECT_EQ(dos::rmdir("C:\\NEW"), 0);
  EXPECT_FALSE(hostExists("c/NEW"));
  EXPECT_EQ(dos::rmdir("C:\\"), -1);
}

}  // namespace
}  // namespace dosfstest

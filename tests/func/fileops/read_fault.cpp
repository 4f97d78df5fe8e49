// The host's read, taken over for the test program so that a test can make
// the reads of one file fail part way, as a bad sector did, or see what the
// file's attributes were while it was read.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "fileops_machine.h"

namespace {

struct ReadFault {
  bool armed = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::size_t after = 0;
  std::size_t done = 0;
};

ReadFault fault;

struct ReadWatch {
  bool armed = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<std::string> seen;
};

ReadWatch watch;

// The owner's write permission and the DOS attribute text of an open file.
std::string HostState(int fd, const struct ::stat& info) {
  char text[32] = {};
  const ssize_t got = ::fgetxattr(fd, "user.DOSATTRIB", text, sizeof text - 1);
  return std::string((info.st_mode & S_IWUSR) != 0 ? "w " : "- ") + (got > 0 ? text : "");
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  struct ::stat info {};
  if (watch.armed && ::fstat(fd, &info) == 0 && info.st_dev == watch.device &&
      info.st_ino == watch.inode) {
    watch.seen.push_back(HostState(fd, info));
  }
  if (!fault.armed || ::fstat(fd, &info) != 0 || info.st_dev != fault.device ||
      info.st_ino != fault.inode) {
    return ::syscall(SYS_read, fd, buffer, count);
  }
  if (fault.done >= fault.after) {
    errno = EIO;
    return -1;
  }
  ssize_t result = ::syscall(SYS_read, fd, buffer, std::min(count, fault.after - fault.done));
  if (result > 0) fault.done += static_cast<std::size_t>(result);
  return result;
}

namespace test {

void InjectReadFault(const std::string& path, std::size_t after) {
  struct ::stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
  fault = {true, info.st_dev, info.st_ino, after, 0};
}

void ClearReadFault() { fault = {}; }

void WatchReads(const std::string& path) {
  struct ::stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
  watch = {true, info.st_dev, info.st_ino, {}};
}

std::vector<std::string> StatesAtReads() {
  std::vector<std::string> seen = watch.seen;
  watch = {};
  return seen;
}

}  // namespace test

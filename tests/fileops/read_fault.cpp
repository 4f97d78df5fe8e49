// The host's read, taken over for the test program so that a test can make
// the reads of one file fail part way, as a bad sector did.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>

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

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  struct ::stat info {};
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

}  // namespace test

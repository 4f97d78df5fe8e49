// Preloaded into a program under test: the host disk holding the file whose
// path ends in HOST_FULL_FILE takes no byte at or past HOST_FULL_AT, so a
// write there comes short and the next one fails, as on a full disk.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);

// The C library's own write, found on first use.
WriteCall next_write = nullptr;

bool IsFullFile(int descriptor) {
  const char* name = getenv("HOST_FULL_FILE");
  if (name == nullptr) {
    return false;
  }
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  const size_t wanted = strlen(name);
  return length >= static_cast<ssize_t>(wanted) &&
         memcmp(path + length - static_cast<ssize_t>(wanted), name, wanted) == 0;
}

}  // namespace

extern "C" ssize_t write(int descriptor, const void* bytes, size_t count) {
  if (next_write == nullptr) {
    next_write = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
  }
  if (IsFullFile(descriptor)) {
    const off_t at = lseek(descriptor, 0, SEEK_CUR);
    const off_t end = atol(getenv("HOST_FULL_AT") != nullptr ? getenv("HOST_FULL_AT") : "0");
    if (at >= end) {
      errno = ENOSPC;
      return -1;
    }
    if (at + static_cast<off_t>(count) > end) {
      count = static_cast<size_t>(end - at);
    }
  }
  return next_write(descriptor, bytes, count);
}

/*
 * Wraps host descriptors and the read and write calls so that an interrupted call is tried again
 * and a partial transfer goes on where it stopped. The sequential loops move the descriptor's own
 * file position. The offset versions share transferAllAt, which hands their lambdas the bytes done
 * and the matching file offset, and leave that position alone.
 */
#include "platform/core/host_io.h"

#include <unistd.h>

#include <cerrno>

namespace kv {

namespace {

// Moves the rest of the bytes at their offset until all are moved; a transfer
// of nothing means the file ended, or the host will take no more.
template <typename Transfer>
bool transferAllAt(std::size_t length, off_t offset, Transfer transfer) {
  // A length of 0 succeeds without a host call. With 100 bytes wanted at offset 1000 and 40 moved,
  // the next call gets done 40 and offset 1040.
  for (std::size_t done = 0; done < length;) {
    ssize_t result = transfer(done, offset + static_cast<off_t>(done));
    if (result < 0 && errno == EINTR) {
      continue;
    }
    if (result <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(result);
  }
  return true;
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor held so far before taking the other's; without the self check, an
    // assignment to itself would close its own.
    reset();
    descriptor_ = other.release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() { reset(); }

int FileDescriptor::release() {
  int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

void FileDescriptor::reset() {
  if (descriptor_ >= 0) {
    // A close that fails sets errno, which would hide the error a caller is still to report.
    int error = errno;
    ::close(descriptor_);
    errno = error;
    descriptor_ = -1;
  }
}

bool writeAll(int descriptor, const void* bytes, std::size_t length) {
  std::size_t written = 0;
  return writeAll(descriptor, bytes, length, written);
}

bool writeAll(int descriptor, const void* bytes, std::size_t length, std::size_t& written) {
  const char* next = static_cast<const char*>(bytes);
  written = 0;
  while (written < length) {
    ssize_t result = ::write(descriptor, next + written, length - written);
    if (result < 0 && errno == EINTR) {
      continue;
    }
    if (result <= 0) {
      if (result == 0) {
        errno = ENOSPC;  // a host that takes nothing would be asked for ever
      }
      return false;
    }
    written += static_cast<std::size_t>(result);
  }
  return true;
}

ssize_t readSome(int descriptor, void* bytes, std::size_t length) {
  ssize_t result;
  do {
    result = ::read(descriptor, bytes, length);
  } while (result < 0 && errno == EINTR);
  return result;
}

bool readAll(int descriptor, void* bytes, std::size_t length, std::size_t& done) {
  char* next = static_cast<char*>(bytes);
  done = 0;
  while (done < length) {
    ssize_t result = readSome(descriptor, next + done, length - done);
    if (result < 0) {
      return false;
    }
    if (result == 0) {
      // The end of the file is no failure here: the result is true, and done below length tells
      // the caller.
      break;
    }
    done += static_cast<std::size_t>(result);
  }
  return true;
}

bool readAllAt(int descriptor, void* bytes, std::size_t length, off_t offset) {
  char* next = static_cast<char*>(bytes);
  return transferAllAt(length, offset, [&](std::size_t done, off_t at) {
    return ::pread(descriptor, next + done, length - done, at);
  });
}

bool writeAllAt(int descriptor, const void* bytes, std::size_t length, off_t offset) {
  const char* next = static_cast<const char*>(bytes);
  return transferAllAt(length, offset, [&](std::size_t done, off_t at) {
    return ::pwrite(descriptor, next + done, length - done, at);
  });
}

}  // namespace kv

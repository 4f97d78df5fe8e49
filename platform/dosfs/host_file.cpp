/*
 * Carries out reads, writes, resizes and time changes on one open host file, returning host
 * failures as DOS errors. When there is a buffer, reads of a file not opened for writing and
 * non-empty writes that do not append go through it. Every other operation settles the buffer
 * first, so that it works on the descriptor with nothing held back. Sizes are checked against the
 * diskette's room, and changes reported to it, only on the paths that bypass the buffer.
 */
#include "platform/dosfs/host_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/core/host_io.h"
#include "platform/dosfs/disk_space.h"

namespace kv {

namespace {

// Gives 0 when the host cannot tell the size.
std::uint64_t sizeOf(int descriptor) {
  struct ::stat info {};
  return ::fstat(descriptor, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

}  // namespace

HostFile::HostFile(FileDescriptor descriptor, int drive, std::string directory,
                   std::string hostName, bool buffered, bool writes)
    : descriptor_(std::move(descriptor)),
      drive_(drive),
      directory_(std::move(directory)),
      hostName_(std::move(hostName)),
      writes_(writes),
      onDiskette_(DisketteSpace::isDiskette(drive)) {
  if (buffered) {
    // The buffer is given the descriptor's number alone; descriptor_ still owns it and closes it.
    buffer_.emplace(descriptor_.get());
  }
}

HostFile::~HostFile() {
  // After close() has released the descriptor there is nothing left to settle through.
  if (descriptor_.valid()) {
    settle();
  }
}

void HostFile::settle() {
  if (buffer_) {
    buffer_->settle();
  }
}

bool HostFile::holdsBytes() const { return buffer_ && buffer_->holdsBytes(); }

std::optional<HostFile::Identity> HostFile::identity() const {
  struct ::stat info {};
  // A failed look leaves identity_ empty, so the next call asks the host again.
  if (!identity_ && ::fstat(descriptor_.get(), &info) == 0) {
    identity_ = Identity{info.st_dev, info.st_ino};
  }
  return identity_;
}

bool HostFile::sharesFileWith(const DriveFile& other) const {
  const auto* host = dynamic_cast<const HostFile*>(&other);
  // Two handles need settling against each other only if both have buffers, so the host is not
  // asked otherwise.
  if (host == nullptr || !buffer_ || !host->buffer_) {
    return false;
  }
  std::optional<Identity> mine = identity();
  std::optional<Identity> theirs = host->identity();
  // One the host cannot tell is taken for the same: a settle too many costs nothing.
  return !mine || !theirs || (mine->device == theirs->device && mine->inode == theirs->inode);
}

DosError HostFile::read(void* buffer, unsigned count, unsigned& done) {
  if (buffer_ && !writes_) {
    return buffer_->read(buffer, count, done);
  }
  settle();
  std::size_t read = 0;
  bool ok = readAll(descriptor_.get(), buffer, count, read);
  done = static_cast<unsigned>(read);
  return ok ? DosError::none : dosErrorForHost(errno);
}

DosError HostFile::write(const void* buffer, unsigned count, bool append, unsigned& done) {
  if (buffer_ && count > 0 && !append) {
    return buffer_->write(buffer, count, done);
  }
  settle();  // a write of nothing sets the length at the position
  done = 0;
  std::uint64_t size = sizeOf(descriptor_.get());
  // Appending moves the file position to the end, and the write then goes on from there.
  off_t position =
      append ? ::lseek(descriptor_.get(), 0, SEEK_END) : ::lseek(descriptor_.get(), 0, SEEK_CUR);
  if (position < 0) {
    return DosError::accessDenied;
  }
  auto start = static_cast<std::uint64_t>(position);
  if (count == 0) {
    // A write of nothing sets the file's length to the position, as on DOS.
    if (DisketteSpace::sizeThatFits(drive_, size, start) < start) {
      return DosError::diskFull;
    }
    if (::ftruncate(descriptor_.get(), position) != 0) {
      return dosErrorForHost(errno);
    }
    DisketteSpace::fileResized(drive_, directory_, hostName_, start);
    return DosError::none;
  }
  // Overwriting inside the file needs no new room. With size 1000, start 900 and count 300, wanted
  // is 1200; if only 1100 fits, room is 200, and those 200 bytes are written before diskFull is
  // returned.
  std::uint64_t wanted = std::max(size, start + count);
  std::uint64_t fits = DisketteSpace::sizeThatFits(drive_, size, wanted);
  std::size_t room =
      fits > start ? static_cast<std::size_t>(std::min<std::uint64_t>(count, fits - start)) : 0;
  std::size_t written = 0;
  bool ok = writeAll(descriptor_.get(), buffer, room, written);
  // Saved now, as the calls before its use may change errno.
  int hostError = errno;
  done = static_cast<unsigned>(written);
  // Reported even after a failed write, since part of the bytes may have reached the file.
  DisketteSpace::fileResized(drive_, directory_, hostName_, std::max(size, start + written));
  if (!ok) {
    return dosErrorForHost(hostError);
  }
  return written < count ? DosError::diskFull : DosError::none;
}

DosError HostFile::length(std::int64_t& length) {
  settle();
  length = static_cast<std::int64_t>(sizeOf(descriptor_.get()));
  return DosError::none;
}

DosError HostFile::resize(std::int64_t size) {
  settle();
  std::uint64_t oldSize = sizeOf(descriptor_.get());
  auto wanted = static_cast<std::uint64_t>(size);
  if (DisketteSpace::sizeThatFits(drive_, oldSize, wanted) < wanted) {
    return DosError::diskFull;
  }
  if (::ftruncate(descriptor_.get(), static_cast<off_t>(size)) != 0) {
    return dosErrorForHost(errno);
  }
  DisketteSpace::fileResized(drive_, directory_, hostName_, wanted);
  return DosError::none;
}

DosError HostFile::modified(std::int64_t& seconds) {
  settle();
  struct ::stat info {};
  if (::fstat(descriptor_.get(), &info) != 0) {
    return dosErrorForHost(errno);
  }
  seconds = info.st_mtim.tv_sec;
  return DosError::none;
}

DosError HostFile::setModified(std::int64_t seconds) {
  settle();  // bytes written after it would move the time again
  // UTIME_OMIT leaves the access time as it is.
  timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  return ::futimens(descriptor_.get(), times) == 0 ? DosError::none : dosErrorForHost(errno);
}

DosError HostFile::close() {
  settle();
  // A buffered write can fail after its caller was told of success; this is the last chance to
  // report it.
  DosError held = buffer_ ? buffer_->takeFailure() : DosError::none;
  // Closed before the held failure is returned, so the descriptor is given up on either path.
  bool closed = ::close(descriptor_.release()) == 0;
  KV_RETURN_IF_ERROR(held);
  return closed ? DosError::none : DosError::accessDenied;
}

}  // namespace kv

// Host descriptors with one owner each, and writes that finish.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace kv {

// Owns a host file descriptor and closes it once. Closing on the way out of
// an error keeps errno, so the error reported is the one that happened.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return descriptor_; }
  bool valid() const { return descriptor_ >= 0; }
  // Hands the descriptor to a new owner (a stream, another process).
  int release();

 private:
  void reset();

  int descriptor_ = -1;
};

// Writes all the bytes, going on after an interruption or a short write.
// Safe in a signal handler. False, with errno set, when the host refuses.
[[nodiscard]] bool writeAll(int descriptor, const void* bytes, std::size_t length);
// The same, counting in `written` what the host took, also when it refused the rest.
[[nodiscard]] bool writeAll(int descriptor, const void* bytes, std::size_t length,
                            std::size_t& written);

// One read, tried again after an interruption: what ::read returns.
[[nodiscard]] ssize_t readSome(int descriptor, void* bytes, std::size_t length);
// Reads until all the bytes or the end of the file, counting them in `done`.
// False, with errno set, when the host refuses.
[[nodiscard]] bool readAll(int descriptor, void* bytes, std::size_t length, std::size_t& done);

// Reads or writes all the bytes at the offset. False when the host refuses or
// the file ends before them.
[[nodiscard]] bool readAllAt(int descriptor, void* bytes, std::size_t length, off_t offset);
[[nodiscard]] bool writeAllAt(int descriptor, const void* bytes, std::size_t length, off_t offset);

}  // namespace kv

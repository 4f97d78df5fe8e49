#include "platform/dosfs/handle_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/core/host_io.h"
namespace kv {
namespace {

// Buffers of closed handles, enough for a copy's source and target. A
// handle closed after its thread's spares are gone frees its own buffer.
class SpareBuffers {
 public:
  SpareBuffers() = default;
  SpareBuffers(const SpareBuffers&) = delete;
  SpareBuffers& operator=(const SpareBuffers&) = delete;
  ~SpareBuffers() {
    for (std::size_t i = 0; i < count_; ++i) delete[] spares_[i];
    gone_ = true;
  }

  static char* take() {
    SpareBuffers& spares = mine();
    if (gone_ || spares.count_ == 0) return new char[HandleBuffer::kBytes];
    return spares.spares_[--spares.count_];
  }

  static void giveBack(char* bytes) {
    SpareBuffers& spares = mine();
    if (gone_ || spares.count_ == spares.spares_.size()) {
      delete[] bytes;
    } else {
      spares.spares_[spares.count_++] = bytes;
    }
  }

 private:
  static SpareBuffers& mine() {
    thread_local SpareBuffers spares;
    return spares;
  }

  // Outlives the spares: trivially destroyed storage lasts as long as the
  // thread.
  static thread_local bool gone_;
  std::array<char*, 2> spares_{};
  std::size_t count_ = 0;
};

thread_local bool SpareBuffers::gone_ = false;

}  // namespace

void HandleBuffer::GiveBack::operator()(char* bytes) const { SpareBuffers::giveBack(bytes); }

DosError HandleBuffer::read(void* out, unsigned count, unsigned& done) {
  auto* into = static_cast<char*>(out);
  done = 0;
  // A plain file reads short only at its end: no second read to find it.
  bool atEnd = false;
  while (done < count && !atEnd) {
    if (next_ == end_) {
      std::size_t wanted = count - done;
      if (wanted >= kBytes) {
        // A large read gains nothing from the buffer.
        ssize_t result = readSome(descriptor_, into + done, wanted);
        if (result < 0) return dosErrorForHost(errno);
        if (result == 0) break;
        done += static_cast<unsigned>(result);
        atEnd = static_cast<std::size_t>(result) < wanted;
        continue;
      }
      ssize_t result = readSome(descriptor_, bytes(), kBytes);
      if (result < 0) return dosErrorForHost(errno);
      if (result == 0) break;
      next_ = 0;
      end_ = static_cast<std::size_t>(result);
      atEnd = end_ < kBytes;
    }
    std::size_t piece = std::min<std::size_t>(count - done, end_ - next_);
    std::memcpy(into + done, bytes_.get() + next_, piece);
    next_ += piece;
    done += static_cast<unsigned>(piece);
  }
  return DosError::none;
}

DosError HandleBuffer::write(const void* bytes, unsigned count, unsigned& done) {
  done = 0;
  KV_RETURN_IF_ERROR(takeFailure());
  if (held_ + count > kBytes && !flush()) {
    return takeFailure();
  }
  if (count >= kBytes) {
    if (!writeAll(descriptor_, static_cast<const char*>(bytes), count)) {
      return dosErrorForHost(errno);
    }
  } else {
    std::memcpy(this->bytes() + held_, bytes, count);
    held_ += count;
  }
  done = count;
  return DosError::none;
}

void HandleBuffer::settle() {
  flush();
  if (next_ < end_) {
    ::lseek(descriptor_, -static_cast<off_t>(end_ - next_), SEEK_CUR);
  }
  next_ = end_ = 0;
}

char* HandleBuffer::bytes() {
  if (!bytes_) {
    bytes_.reset(SpareBuffers::take());
  }
  return bytes_.get();
}

DosError HandleBuffer::takeFailure() {
  DosError failure = failure_;
  failure_ = DosError::none;
  return failure;
}

bool HandleBuffer::flush() {
  std::size_t held = held_;
  held_ = 0;
  if (held == 0 || writeAll(descriptor_, bytes_.get(), held)) {
    return true;
  }
  if (failure_ == DosError::none) failure_ = dosErrorForHost(errno);
  return false;
}

}  // namespace kv

/*
 * Moves bytes between small program calls and the host descriptor through one block of kBytes. A
 * read uses up what lies between next_ and end_ before asking the host again, and a write gathers
 * bytes below held_ until the next piece would not fit. A held write reports success before the
 * host has the bytes, so a later failure waits in failure_ until takeFailure hands it out.
 */
#include "platform/dosfs/handle_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/core/host_io.h"
#include "platform/dosfs/spares.h"

namespace kv {
namespace {

// Buffers of closed handles, enough for a copy's source and target.
using SpareBuffers = Spares<std::unique_ptr<char[]>, 2>;

}  // namespace

void HandleBuffer::GiveBack::operator()(char* bytes) const {
  std::unique_ptr<char[]> buffer(bytes);
  SpareBuffers::keep(buffer);  // or freed here
}

DosError HandleBuffer::read(void* out, unsigned count, unsigned& done) {
  auto* into = static_cast<char*>(out);
  done = 0;
  // A plain file reads short only at its end: no second read to find it.
  bool atEnd = false;
  // Reads of 2048 bytes in a long file reach the host once in 32 calls. With 10000 bytes left
  // over, a read of 70000 takes those first and then refills the buffer, as the other 60000 are
  // fewer than kBytes.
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
  // Held bytes go out first to keep the file's order: with 64000 held, 2048 more would make 66048,
  // past 65536. A piece of kBytes or more passes this test whenever anything is held, so the
  // direct write below cannot overtake it.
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
    std::optional<std::unique_ptr<char[]>> spare = SpareBuffers::take();
    bytes_.reset(spare ? spare->release() : new char[kBytes]);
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
  // Cleared before the write, so bytes the host refused are dropped and not tried again.
  held_ = 0;
  if (held == 0 || writeAll(descriptor_, bytes_.get(), held)) {
    return true;
  }
  if (failure_ == DosError::none) failure_ = dosErrorForHost(errno);
  return false;
}

}  // namespace kv

// Read-ahead and write-behind for a handle on a hard disk. Programs move
// files in small pieces (the copy in 2048 bytes), and every host call costs
// far more than the few bytes it moves, so the pieces meet in one buffer.
// Diskette files are never buffered: their room is counted on every write.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/dosfs/dos_error.h"

namespace kv {

class HandleBuffer {
 public:
  static constexpr std::size_t kBytes = 64 * 1024;

  explicit HandleBuffer(int descriptor) : descriptor_(descriptor) {}

  // A read-only handle's read: served from what was read ahead.
  DosError read(void* out, unsigned count, unsigned& done);
  // A writable handle's write: held until the buffer is full. A failure to
  // put held bytes on the host is told by the next write or by close.
  DosError write(const void* bytes, unsigned count, unsigned& done);
  // Puts held bytes on the host and gives back the position of bytes read
  // ahead, so the host file and position are what the program wrote and read.
  void settle();
  bool holdsBytes() const { return held_ > 0 || next_ < end_; }
  // The failure of held bytes not told yet, cleared by telling it.
  DosError takeFailure();

 private:
  bool flush();
  // Hands the buffer back for the next handle: a copy opens and closes two
  // handles per file, and the heap would otherwise shrink and regrow by
  // 64 KB each time.
  struct GiveBack {
    void operator()(char* bytes) const;
  };

  // The buffer, taken on first use and left unfilled: a file copied in one
  // piece per handle would otherwise pay for clearing 64 KB it never reads.
  char* bytes();

  int descriptor_;
  std::unique_ptr<char[], GiveBack> bytes_;
  std::size_t next_ = 0;  // read ahead: bytes_[next_, end_) not handed out yet
  std::size_t end_ = 0;
  std::size_t held_ = 0;  // written: bytes_[0, held_) not on the host yet
  DosError failure_ = DosError::none;
};

}  // namespace kv

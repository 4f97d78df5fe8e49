// What a thread is done with, kept for its next use instead of being let go
// and made again: a copy opens and closes the same few things for each file.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace kv {

// Up to count things of a kind a thread. One handed back beyond them, or
// after the thread's spares are gone at its end, stays the caller's.
template <typename Thing, std::size_t count>
class Spares {
 public:
  Spares(const Spares&) = delete;
  Spares& operator=(const Spares&) = delete;
  ~Spares() { gone_ = true; }

  // A kept thing, if there is one.
  static std::optional<Thing> take() {
    if (gone_ || mine().kept_ == 0) {
      return std::nullopt;
    }
    Spares& spares = mine();
    return std::move(spares.things_[--spares.kept_]);
  }
  // Keeps the thing; false when it is left to the caller.
  static bool keep(Thing& thing) {
    if (gone_ || mine().kept_ == count) {
      return false;
    }
    Spares& spares = mine();
    spares.things_[spares.kept_++] = std::move(thing);
    return true;
  }

 private:
  Spares() = default;
  static Spares& mine() {
    thread_local Spares spares;
    return spares;
  }

  // Outlives the spares: trivially destroyed storage lasts as long as the
  // thread.
  static inline thread_local bool gone_ = false;
  std::array<Thing, count> things_{};
  std::size_t kept_ = 0;
};

}  // namespace kv

#include "platform/dosfs/directory_watch.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace kv {

namespace {

constexpr std::uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kSelfChanges = IN_DELETE_SELF | IN_MOVE_SELF;
// A file's attributes, times and permissions change without its directory changing.
constexpr std::uint32_t kDetailChanges = IN_MODIFY | IN_ATTRIB;
constexpr std::uint32_t kChanges = kNameChanges | kSelfChanges | kDetailChanges | IN_ONLYDIR;
// Whatever else a directory is watched for stays watched.
constexpr std::uint32_t kAdded = IN_ONLYDIR | IN_MASK_ADD;

// Closes every descriptor but the two given.
void closeAllBut(int one, int other) {
  const unsigned low = static_cast<unsigned>(std::min(one, other));
  const unsigned high = static_cast<unsigned>(std::max(one, other));
  if (low > 0) {
    ::syscall(SYS_close_range, 0U, low - 1, 0U);
  }
  if (high > low + 1) {
    ::syscall(SYS_close_range, low + 1, high - 1, 0U);
  }
  ::syscall(SYS_close_range, high + 1, ~0U, 0U);
}

struct HolderEnds {
  int watch;
  int end;
};

// Runs in the holder, which may share its parent's memory: system calls
// alone, nothing of the parent's libraries or state.
int holdTheWatch(void* argument) {
  // Read before the parent goes on and its stack moves under them.
  const HolderEnds ends = *static_cast<const HolderEnds*>(argument);
  closeAllBut(ends.watch, ends.end);
  char byte = 0;
  if (::syscall(SYS_write, ends.end, &byte, 1) == 1) {
    while (::syscall(SYS_read, ends.end, &byte, 1) > 0) {
    }
  }
  return 0;  // the watch closes here
}

bool underValgrind() {
#if __has_include(<valgrind/valgrind.h>)
  return RUNNING_ON_VALGRIND != 0;
#else
  return false;
#endif
}

// A holder sharing its parent's memory starts several times faster than a
// copy of the parent. Tools that run a program under their eye and follow
// only forks and threads get a copy.
pid_t startHolder(HolderEnds& ends) {
  alignas(64) static char stack[16384];
  if (!underValgrind()) {
    const pid_t holder = ::clone(holdTheWatch, stack + sizeof stack, CLONE_VM | SIGCHLD, &ends);
    if (holder >= 0) {
      return holder;
    }
  }
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::_exit(holdTheWatch(&ends));
  }
  return holder;
}

// Closing the last descriptor of a watch that holds marks waits for the host
// to retire them: a grace period of its own, often milliseconds, at times
// twenty. A process that ends hands that wait to a small process of its own,
// which has let go of everything else of its parent's (pipes, locks) before
// the parent goes on, and closes the watch once the parent has. Its signals
// stay blocked: the parent's handlers are not its to run.
void closeOutOfTheWay(FileDescriptor& watch) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return;
  }
  FileDescriptor parentEnd(ends[0]);
  FileDescriptor holderEnd(ends[1]);
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  HolderEnds holderEnds{watch.get(), holderEnd.get()};
  const pid_t holder = startHolder(holderEnds);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  holderEnd = FileDescriptor();
  char ready = 0;
  if (holder > 0 && readSome(parentEnd.get(), &ready, 1) == 1) {
    watch = FileDescriptor();
  }
}

}  // namespace

DirectoryWatch::~DirectoryWatch() {
  // A copy made by fork that has not looked since shares its parent's watch:
  // its close costs nothing.
  if (opened_ && !forked_ && descriptor_.valid() && !users_.empty()) {
    // Taken apart first: each page the parent writes after the fork is copied.
    users_ = {};
    listeners_ = {};
    closeOutOfTheWay(descriptor_);
  }
}

DirectoryWatch& DirectoryWatch::instance() {
  static DirectoryWatch watch;
  static const bool toldOfForks = [] {
    // The copy learns it is one at its next look, without asking the host each time.
    ::pthread_atfork(nullptr, nullptr, [] { watch.forked_ = true; });
    return true;
  }();
  (void)toldOfForks;
  return watch;
}

bool DirectoryWatch::ownedHere() {
  if (opened_ && !forked_) {
    return true;
  }
  forked_ = false;
  opened_ = true;
  users_.clear();
  // This copy of the parent's descriptor closes; the parent's stays open.
  descriptor_ = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  return false;
}

int DirectoryWatch::add(const std::string& path) { return addWith(path, kChanges | kAdded); }

int DirectoryWatch::addForNames(const std::string& path) {
  return addWith(path, kNameChanges | kSelfChanges | kAdded);
}

int DirectoryWatch::addForMoves(const std::string& path) {
  return addWith(path, kSelfChanges | kAdded);
}

bool DirectoryWatch::watchDetails(const std::string& path, int watch) {
  if (watch < 0 || forked_ || !descriptor_.valid()) {
    return false;
  }
  const int widened = ::inotify_add_watch(descriptor_.get(), path.c_str(), kChanges | kAdded);
  if (widened >= 0 && widened != watch && users_.count(widened) == 0) {
    ::inotify_rm_watch(descriptor_.get(), widened);
  }
  return widened == watch;
}

int DirectoryWatch::addWith(const std::string& path, std::uint32_t changes) {
  if (!ownedHere()) {
    tell(-1, "", false);
  }
  if (!descriptor_.valid()) {
    return -1;
  }
  int watch = ::inotify_add_watch(descriptor_.get(), path.c_str(), changes);
  if (watch >= 0) {
    ++users_[watch];
  }
  return watch;
}

void DirectoryWatch::release(int watch) {
  auto user = users_.find(watch);
  if (watch < 0 || forked_ || user == users_.end()) {
    return;
  }
  if (--user->second == 0) {
    users_.erase(user);
    ::inotify_rm_watch(descriptor_.get(), watch);
  }
}

void DirectoryWatch::listen(Listener listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.push_back(listener);
  }
}

void DirectoryWatch::tell(int watch, const std::string& name, bool contentsOnly) {
  for (Listener listener : listeners_) {
    listener(watch, name, contentsOnly);
  }
}

DirectoryWatch::Batch::Batch() { ++instance().batches_; }

DirectoryWatch::Batch::~Batch() {
  DirectoryWatch& watch = instance();
  if (--watch.batches_ == 0) {
    watch.collectedInBatch_ = false;
  }
}

void DirectoryWatch::collect() {
  if (batches_ > 0) {
    if (collectedInBatch_) {
      return;
    }
    collectedInBatch_ = true;
  }
  if (!ownedHere()) {
    tell(-1, "", false);
    return;
  }
  alignas(inotify_event) char buffer[4096];
  ssize_t length = 0;
  while (descriptor_.valid() && (length = ::read(descriptor_.get(), buffer, sizeof buffer)) > 0) {
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        tell(-1, "", false);
      } else if ((event->mask & (kNameChanges | kSelfChanges | kDetailChanges)) != 0) {
        tell(event->wd, event->len > 0 ? event->name : "",
             (event->mask & (kNameChanges | kSelfChanges)) == 0);
      }
    }
    // A read leaving room for one more event of the longest name took all
    // there were: no read more to hear that.
    if (static_cast<std::size_t>(length) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) {
      break;
    }
  }
}

}  // namespace kv

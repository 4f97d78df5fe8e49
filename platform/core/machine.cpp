#include "platform/core/machine.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kv {

namespace {

constexpr std::uint64_t kMagic = 0x4B564D414348494EULL;  // "KVMACHIN"

std::unique_ptr<Machine>& machineSlot() {
  static std::unique_ptr<Machine> slot;
  return slot;
}

std::vector<void (*)()>& endHooks() {
  // Never destroyed: the hooks run from atexit, after static destructors.
  static auto* hooks = new std::vector<void (*)()>;
  return *hooks;
}

bool endHooksRan = false;

void runHooksAtExit() { runProcessEndHooks(); }

// A process started with standard input, output or error closed would get the
// machine as that stream, and a message written there would overwrite the
// machine's state.
FileDescriptor aboveStandardStreams(FileDescriptor fd) {
  if (!fd.valid() || fd.get() > STDERR_FILENO) {
    return fd;
  }
  return FileDescriptor(::fcntl(fd.get(), F_DUPFD, STDERR_FILENO + 1));
}

}  // namespace

bool Machine::exists() { return current_ != nullptr; }

Machine& Machine::made() {
  auto& slot = machineSlot();
  if (!slot) {
    slot.reset(new Machine());
    current_ = slot.get();
    // Each module sets up what belongs to this process, not to the machine.
    startVideoProcess();
    startInputProcess();
    startDosProcess();
    startWindowProcess();
    startTerminalProcess();
  }
  return *slot;
}

void Machine::resetForTesting() {
  if (machineSlot()) {
    // First, while instance() still answers with this machine: a thread
    // asking for it meanwhile would make a new one.
    endWindowProcess();
    endTerminalProcess();
  }
  current_ = nullptr;
  machineSlot().reset();
  ::unsetenv("KV_MACHINE");
  endHooks().clear();
  endHooksRan = false;
}

Machine::Machine() {
  const char* inherited = std::getenv("KV_MACHINE");
  if (inherited != nullptr && *inherited != '\0') {
    char* end = nullptr;
    long fd = std::strtol(inherited, &end, 10);
    if (end != inherited && *end == '\0' && fd >= 0 && attach(static_cast<int>(fd))) {
      return;
    }
  }
  createFresh();
}

Machine::~Machine() {
  if (state_ != nullptr) {
    endWindowProcess();
    endTerminalProcess();
    ::munmap(state_, sizeof(MachineState));
  }
  if (current_ == this) {
    current_ = nullptr;
  }
}

bool Machine::attach(int fd) {
  struct ::stat info {};
  if (::fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) != sizeof(MachineState)) {
    return false;
  }
  void* mapped = ::mmap(nullptr, sizeof(MachineState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    return false;
  }
  auto* state = static_cast<MachineState*>(mapped);
  if (state->magic != kMagic || state->size != sizeof(MachineState)) {
    ::munmap(mapped, sizeof(MachineState));
    return false;
  }
  state_ = state;
  fd_ = FileDescriptor(fd);
  created_ = false;
  std::atexit(runHooksAtExit);
  return true;
}

void Machine::createFresh() {
  // No CLOEXEC: children inherit it.
  FileDescriptor fd = aboveStandardStreams(FileDescriptor(::memfd_create("kvmachine", 0)));
  if (!fd.valid() || ::ftruncate(fd.get(), sizeof(MachineState)) != 0) {
    throw std::runtime_error(std::string("cannot create the machine: ") + std::strerror(errno));
  }
  void* mapped =
      ::mmap(nullptr, sizeof(MachineState), PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (mapped == MAP_FAILED) {
    throw std::runtime_error(std::string("cannot map the machine: ") + std::strerror(errno));
  }
  // The mapping is zero-filled; every section starts from zero and is set up
  // below (the terminal's as it is), and no page is touched that need not be.
  auto* state = new (mapped) MachineState;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&state->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  initialiseVideo(state->video);
  initialiseInput(state->input);
  initialiseDos(state->dos);
  state->size = sizeof(MachineState);
  state->magic = kMagic;
  state_ = state;
  ::setenv("KV_MACHINE", std::to_string(fd.get()).c_str(), 1);
  fd_ = std::move(fd);
  created_ = true;
  std::atexit(runHooksAtExit);
}

Machine::Lock::Lock(Machine& machine) : mutex_(&machine.state().mutex) {
  if (pthread_mutex_lock(mutex_) == EOWNERDEAD) {
    // A process died holding the lock; the state it guards is still usable.
    pthread_mutex_consistent(mutex_);
  }
}

Machine::Lock::~Lock() { pthread_mutex_unlock(mutex_); }

Machine::TryLock::TryLock(Machine& machine, std::chrono::milliseconds patience)
    : mutex_(&machine.state().mutex) {
  // Tried, not timed: a timed wait follows the wall clock, which may jump.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const int result = pthread_mutex_trylock(mutex_);
    if (result == 0 || result == EOWNERDEAD) {
      if (result == EOWNERDEAD) {
        pthread_mutex_consistent(mutex_);
      }
      locked_ = true;
      return;
    }
    if (result != EBUSY || std::chrono::steady_clock::now() >= deadline) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

Machine::TryLock::~TryLock() {
  if (locked_) {
    pthread_mutex_unlock(mutex_);
  }
}

bool keyScriptSet() {
  return std::getenv("KV_KEYS") != nullptr || std::getenv("KV_KEYS_FILE") != nullptr;
}

bool headless() { return keyScriptSet() || !(::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)); }

void onProcessEnd(void (*hook)()) { endHooks().push_back(hook); }

void runProcessEndHooks() {
  if (endHooksRan) {
    return;
  }
  endHooksRan = true;
  auto& hooks = endHooks();
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    (*it)();
  }
}

}  // namespace kv

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/core/machine.h"
#include "platform/dos.h"
#include "platform/dosfs/diskette_hold.h"
#include "platform/dosfs/file_service.h"
#include "platform/programs/programs.h"

extern char** environ;

namespace kv {

namespace {

// The DOS error an exec failure gave, for _doserrno.
int dosErrorOf(int error) {
  switch (error) {
    case ENOENT:
      return 2;  // file not found
    case EACCES:
      return 5;  // access denied
    case ENOMEM:
      return 8;  // insufficient memory
    case ENOEXEC:
      return 11;  // invalid format
    default:
      return dos::_doserrno;
  }
}

int failStart(int error) {
  dos::_doserrno = dosErrorOf(error);
  errno = error;
  return -1;
}

// What the child keeps open: the standard streams, the machine and the
// diskettes the machine holds, nothing else this process had open or
// inherited itself.
class ChildDescriptors {
 public:
  explicit ChildDescriptors(int machineDescriptor) {
    ::posix_spawn_file_actions_init(&actions_);
    std::vector<int> kept = heldDisketteDescriptors();
    kept.push_back(machineDescriptor);
    std::sort(kept.begin(), kept.end());
    int fd = STDERR_FILENO + 1;
    for (int keep : kept) {
      for (; fd < keep; ++fd) {
        ::posix_spawn_file_actions_addclose(&actions_, fd);  // one not open is passed over
      }
      fd = std::max(fd, keep + 1);
    }
    ::posix_spawn_file_actions_addclosefrom_np(&actions_, fd);
  }
  ~ChildDescriptors() { ::posix_spawn_file_actions_destroy(&actions_); }
  ChildDescriptors(const ChildDescriptors&) = delete;
  ChildDescriptors& operator=(const ChildDescriptors&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The signals that end a program the way a user or the system ends it.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// For the handler: the program running now (one at a time, as on DOS) and
// what this process did on each ending signal before it started it.
std::atomic<pid_t> runningChild{0};
struct sigaction actionsBefore[kEndingSignalCount];

// Ends the running program and waits for it: a little time to end its own
// programs, then no more. Only what is safe in a signal handler.
void endRunningChild() {
  const pid_t child = runningChild.exchange(0);
  if (child <= 0) {
    return;
  }
  ::kill(child, SIGTERM);
  const struct timespec pause { 0, 5000000 };
  for (int waited = 0; waited < 100; ++waited) {
    if (::waitpid(child, nullptr, WNOHANG) != 0) {
      return;
    }
    ::nanosleep(&pause, nullptr);
  }
  ::kill(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void onEndingSignal(int signal) {
  const int savedErrno = errno;
  endRunningChild();
  for (int i = 0; i < kEndingSignalCount; ++i) {
    if (kEndingSignals[i] != signal) {
      continue;
    }
    // Then whatever the process did before: put the terminal back, or end.
    const struct sigaction& before = actionsBefore[i];
    if (before.sa_handler == SIG_IGN) {
      break;
    }
    if (before.sa_handler != SIG_DFL && (before.sa_flags & SA_SIGINFO) == 0) {
      before.sa_handler(signal);
      break;
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
  errno = savedErrno;
}

// While a program runs, an ending signal ends it before this process ends.
// The signals are held from before the start until the program is known, so
// none can come while there is a child the handler does not know of.
class ChildOnEndingSignals {
 public:
  ChildOnEndingSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : kEndingSignals) {
      sigaddset(&ending, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &ending, &maskBefore_);
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kEndingSignalCount; ++i) {
      ::sigaction(kEndingSignals[i], &action, &actionsBefore[i]);
    }

    // The program starts with this process's mask and the signals' defaults.
    ::posix_spawnattr_init(&attributes_);
    ::posix_spawnattr_setsigmask(&attributes_, &maskBefore_);
    ::posix_spawnattr_setsigdefault(&attributes_, &ending);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~ChildOnEndingSignals() {
    sigset_t all;
    sigfillset(&all);
    sigset_t held;
    ::pthread_sigmask(SIG_BLOCK, &all, &held);
    runningChild.store(0);
    for (int i = 0; i < kEndingSignalCount; ++i) {
      ::sigaction(kEndingSignals[i], &actionsBefore[i], nullptr);
    }
    ::pthread_sigmask(SIG_SETMASK, &maskBefore_, nullptr);
    ::posix_spawnattr_destroy(&attributes_);
  }
  ChildOnEndingSignals(const ChildOnEndingSignals&) = delete;
  ChildOnEndingSignals& operator=(const ChildOnEndingSignals&) = delete;

  const posix_spawnattr_t* attributes() const { return &attributes_; }

  // The program is known: the signals may come.
  void started(pid_t child) {
    runningChild.store(child);
    ::pthread_sigmask(SIG_SETMASK, &maskBefore_, nullptr);
  }

 private:
  sigset_t maskBefore_;
  posix_spawnattr_t attributes_;
};

}  // namespace

int runProgram(const std::string& executable, const std::vector<std::string>& arguments) {
  // The child attaches to this machine through KV_MACHINE and its descriptor,
  // which is created without close-on-exec; make sure both exist.
  ChildDescriptors descriptors(Machine::instance().descriptor());
  ensureDosEnvironment();

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  // The child reads the files by name: what this program wrote must be there.
  settleFileBuffers();
  ChildOnEndingSignals ending;
  pid_t child = 0;
  int error = ::posix_spawn(&child, executable.c_str(), descriptors.actions(), ending.attributes(),
                            argv.data(), environ);
  if (error != 0) {
    return failStart(error);
  }
  ending.started(child);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return failStart(errno);
    }
  }
  if (WIFSIGNALED(status)) {
    // DOS had no signals; report the host shell's way so it never reads as 0.
    return 128 + WTERMSIG(status);
  }
  return WEXITSTATUS(status);
}

}  // namespace kv

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
  pid_t child = 0;
  int error = ::posix_spawn(&child, executable.c_str(), descriptors.actions(), nullptr, argv.data(),
                            environ);
  if (error != 0) {
    return failStart(error);
  }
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

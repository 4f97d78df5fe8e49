#include "platform/dosfs/diskette_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <utility>

#include "platform/core/host_io.h"
#include "platform/core/machine.h"

namespace kv {

namespace {

using FileKey = std::pair<dev_t, ino_t>;

std::map<FileKey, std::weak_ptr<DisketteHold>>& holdsOfProcess() {
  static std::map<FileKey, std::weak_ptr<DisketteHold>> holds;
  return holds;
}

HeldDiskette* heldTable() { return machine().dos.held; }

bool isAlive(pid_t process) { return ::kill(process, 0) == 0 || errno == EPERM; }

// True when the descriptor is open here and is the file of the entry.
bool describes(int descriptor, const HeldDiskette& entry) {
  struct ::stat info {};
  return descriptor >= 0 && ::fstat(descriptor, &info) == 0 &&
         static_cast<std::uint64_t>(info.st_dev) == entry.device &&
         static_cast<std::uint64_t>(info.st_ino) == entry.inode;
}

// The descriptor a live process of this machine holds the file by, when this
// process inherited it.
int inheritedDescriptor(dev_t device, ino_t inode) {
  for (int i = 0; i < kMaxHeldDiskettes; ++i) {
    const HeldDiskette& entry = heldTable()[i];
    if (entry.holder != 0 && entry.device == static_cast<std::uint64_t>(device) &&
        entry.inode == static_cast<std::uint64_t>(inode) && isAlive(entry.holder) &&
        describes(entry.descriptor, entry)) {
      return entry.descriptor;
    }
  }
  return -1;
}

void record(int descriptor, dev_t device, ino_t inode) {
  HeldDiskette* free = nullptr;
  for (int i = 0; i < kMaxHeldDiskettes; ++i) {
    HeldDiskette& entry = heldTable()[i];
    if (entry.holder == 0 || !isAlive(entry.holder)) {
      free = &entry;
      break;
    }
  }
  if (free == nullptr) {
    return;  // the lock holds all the same; only programs started from here will not share it
  }
  free->device = static_cast<std::uint64_t>(device);
  free->inode = static_cast<std::uint64_t>(inode);
  free->descriptor = descriptor;
  free->holder = static_cast<std::int32_t>(::getpid());
  free->changes = 0;
}

// Whether the lock is had; a file system without locks lets everyone in, as before.
bool lock(int descriptor, bool exclusive) {
  while (::flock(descriptor, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno != EINTR) {
      return errno != EWOULDBLOCK;
    }
  }
  return true;
}

}  // namespace

DisketteHold::DisketteHold(int descriptor, bool owned, bool exclusive, dev_t device, ino_t inode)
    : descriptor_(descriptor),
      owned_(owned),
      exclusive_(exclusive),
      device_(device),
      inode_(inode) {}

DisketteHold::~DisketteHold() {
  if (!owned_) {
    return;  // the process that took it lets it go
  }
  // A process ending lets its machine go first; the lock ends all the same.
  pid_t self = ::getpid();
  for (int i = 0; Machine::exists() && i < kMaxHeldDiskettes; ++i) {
    HeldDiskette& entry = heldTable()[i];
    if (entry.holder == self && entry.descriptor == descriptor_) {
      entry.holder = 0;
    }
  }
  ::close(descriptor_);
}

std::shared_ptr<DisketteHold> DisketteHold::take(const std::string& path, bool exclusive) {
  struct ::stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return nullptr;
  }
  FileKey key{info.st_dev, info.st_ino};
  auto& holds = holdsOfProcess();
  std::erase_if(holds, [](const auto& each) { return each.second.expired(); });
  if (std::shared_ptr<DisketteHold> held = holds[key].lock()) {
    if (exclusive && !held->exclusive_) {
      if (!lock(held->descriptor_, true)) {
        return nullptr;
      }
      held->exclusive_ = true;
    }
    return held;
  }
  std::shared_ptr<DisketteHold> hold;
  if (int inherited = inheritedDescriptor(info.st_dev, info.st_ino); inherited >= 0) {
    // The description carries the machine's lock; a wish to write sharpens it for all.
    if (exclusive && !lock(inherited, true)) {
      return nullptr;
    }
    hold.reset(new DisketteHold(inherited, false, exclusive, info.st_dev, info.st_ino));
  } else {
    // Without close-on-exec: the programs this process starts keep it.
    FileDescriptor opened(
        ::open(path.c_str(), O_RDONLY | (S_ISDIR(info.st_mode) ? O_DIRECTORY : 0)));
    struct ::stat openedInfo {};
    if (!opened.valid() || ::fstat(opened.get(), &openedInfo) != 0 ||
        openedInfo.st_ino != info.st_ino || !lock(opened.get(), exclusive)) {
      return nullptr;
    }
    int descriptor = opened.release();
    hold.reset(new DisketteHold(descriptor, true, exclusive, info.st_dev, info.st_ino));
    record(descriptor, info.st_dev, info.st_ino);
  }
  holds[key] = hold;
  return hold;
}

std::uint32_t* DisketteHold::changes() const {
  for (int i = 0; i < kMaxHeldDiskettes; ++i) {
    HeldDiskette& entry = heldTable()[i];
    if (entry.holder != 0 && entry.device == static_cast<std::uint64_t>(device_) &&
        entry.inode == static_cast<std::uint64_t>(inode_) && entry.descriptor == descriptor_) {
      return &entry.changes;
    }
  }
  return nullptr;
}

bool DisketteHold::share() {
  if (!exclusive_) {
    return true;
  }
  exclusive_ = false;
  return lock(descriptor_, false);
}

std::vector<int> heldDisketteDescriptors() {
  std::vector<int> descriptors;
  Machine::Lock guard(Machine::instance());
  for (int i = 0; i < kMaxHeldDiskettes; ++i) {
    const HeldDiskette& entry = heldTable()[i];
    if (entry.holder != 0 && isAlive(entry.holder) && describes(entry.descriptor, entry)) {
      descriptors.push_back(entry.descriptor);
    }
  }
  return descriptors;
}

}  // namespace kv

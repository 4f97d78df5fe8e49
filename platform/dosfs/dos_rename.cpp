// Renaming a file, as DOS's function 56h did: within one drive, into any of
// its directories, never over an existing name.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/core/machine.h"
#include "platform/dos.h"
#include "platform/dosfs/disk_space.h"
#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/host_path_resolver.h"

namespace {

kv::DosError renameFile(const char* oldname, const char* newname) {
  using namespace kv;
  Machine::Lock lock(Machine::instance());
  HostDirectory from;
  std::string fromName;
  if (DosError error = HostPathResolver::openParent(oldname, false, from, fromName);
      error != DosError::none) {
    return error;
  }
  HostDirectory to;
  std::string toName;
  if (DosError error = HostPathResolver::openParent(newname, false, to, toName);
      error != DosError::none) {
    return error == DosError::fileNotFound ? DosError::pathNotFound : error;
  }
  if (from.drive != to.drive) {
    return DosError::notSameDevice;
  }
  std::optional<DosEntry> entry = HostPathResolver::find(from, fromName);
  if (!entry) {
    return DosError::fileNotFound;
  }
  std::optional<DosEntry> existing = HostPathResolver::find(to, toName);
  bool sameEntry = existing && existing->hostPath == entry->hostPath;
  if (entry->directory || (existing && !sameEntry)) {
    return DosError::accessDenied;
  }
  bool moved = from.hostPath != to.hostPath;
  if (moved) {
    if (DosError error = DisketteSpace::roomForEntry(to, false); error != DosError::none) {
      return error;
    }
  }
  int result = std::rename(entry->hostPath.c_str(), (to.hostPath + "/" + toName).c_str());
  int hostError = errno;
  HostPathResolver::forget(from.hostPath);
  HostPathResolver::forget(to.hostPath);
  if (result != 0) {
    return dosErrorForHost(hostError);
  }
  // The new name is kept for this file from now on, as a name the machine made.
  HostPathResolver::made(to, toName);
  DisketteSpace::entryChanged(from, entry->hostPath.substr(entry->hostPath.rfind('/') + 1));
  DisketteSpace::entryChanged(to, toName);
  return DosError::none;
}

}  // namespace

namespace dos {

int rename(const char* oldname, const char* newname) {
  kv::DosError error = renameFile(oldname, newname);
  if (error == kv::DosError::none) {
    return 0;
  }
  kv::reportDosError(error);
  return -1;
}

}  // namespace dos

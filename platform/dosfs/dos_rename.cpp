// Renaming a file, as DOS's function 56h did: within one drive, into any of
// its directories, never over an existing name.
#include "platform/dos.h"
#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/drive.h"

namespace {

kv::DosError renameFile(const char* oldname, const char* newname) {
  using namespace kv;
  return onDriveOf(oldname, false, [newname](Drive& from, const DosPath& source) {
    DosPath target;
    Drive* to = nullptr;
    KV_RETURN_IF_ERROR(driveOfPath(newname, false, target, to));
    if (source.drive != target.drive) {
      return DosError::notSameDevice;
    }
    return from.rename(source, target);
  });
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

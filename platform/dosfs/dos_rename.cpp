// Renaming a file, as DOS's function 56h did: within one drive, into any of
// its directories, never over an existing name.
#include "platform/core/machine.h"
#include "platform/dos.h"
#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/drive.h"

namespace {

kv::DosError renameFile(const char* oldname, const char* newname) {
  using namespace kv;
  Machine::Lock lock(Machine::instance());
  Drive* from = nullptr;
  int fromNumber = 0;
  if (DosError error = driveOfPath(oldname, from, fromNumber); error != DosError::none) {
    return error;
  }
  Drive* to = nullptr;
  int toNumber = 0;
  if (DosError error = driveOfPath(newname, to, toNumber); error != DosError::none) {
    return error;
  }
  if (fromNumber != toNumber) {
    return DosError::notSameDevice;
  }
  return from->rename(oldname, newname);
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

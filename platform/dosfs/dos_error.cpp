/*
 * Translates errors in two steps: the errno of a failed host call becomes a DOS error, and a DOS
 * error becomes the errno the program sees. The two maps are not inverses, so ENOTDIR turns into
 * pathNotFound and comes out as ENOENT.
 */
#include "platform/dosfs/dos_error.h"

#include <cerrno>

#include "platform/dos.h"

namespace kv {

int errnoFor(DosError error) {
  switch (error) {
    case DosError::none:
      return 0;
    case DosError::fileNotFound:
    case DosError::pathNotFound:
    case DosError::noMoreFiles:
    case DosError::invalidDrive:
      return ENOENT;
    case DosError::tooManyOpenFiles:
      return EMFILE;
    case DosError::invalidHandle:
      return EBADF;
    case DosError::invalidAccess:
      return EINVAL;
    case DosError::diskFull:
      return ENOSPC;
    case DosError::fileExists:
      return EEXIST;
    case DosError::notSameDevice:
      return EXDEV;
    case DosError::notReady:
      // The run-time said EACCES; its text would tell of a refusal, not of
      // an empty drive.
      return ENOMEDIUM;
    case DosError::accessDenied:
    case DosError::currentDirectory:
    case DosError::writeProtect:
    case DosError::generalFailure:
    case DosError::invalidDiskChange:
      // The switch has no default, so a compiler can warn when a new DosError is missing from it.
      // These cases share the EACCES below.
      break;
  }
  return EACCES;
}

DosError dosErrorForHost(int hostErrno) {
  switch (hostErrno) {
    case ENOENT:
      return DosError::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::pathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::tooManyOpenFiles;
    case EBADF:
      return DosError::invalidHandle;
    case ENOSPC:
    case EDQUOT:
      return DosError::diskFull;
    case EEXIST:
      return DosError::fileExists;
    default:
      return DosError::accessDenied;
  }
}

// For diskFull, _doserrno and the result are 39 and errno is ENOSPC.
unsigned reportDosError(DosError error) {
  dos::_doserrno = static_cast<int>(error);
  errno = errnoFor(error);
  return static_cast<unsigned>(error);
}

}  // namespace kv

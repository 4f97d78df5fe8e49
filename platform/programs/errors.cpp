#include <cerrno>
#include <cstdio>

#include "platform/dos.h"

namespace dos {

int _doserrno = 0;

namespace {

struct ErrorText {
  int number;
  const char* text;
};

// The run-time's wording for the DOS error numbers, and the classic wording
// for the other host errors the machine can report.
constexpr ErrorText kErrorTexts[] = {
    {0, "Error 0"},
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EINTR, "Interrupted function call"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {E2BIG, "Arg list too long"},
    {ENOEXEC, "Exec format error"},
    {EBADF, "Bad file number"},
    {ECHILD, "No child processes"},
    {EAGAIN, "Resource temporarily unavailable"},
    {ENOMEM, "Not enough memory"},
    {EACCES, "Permission denied"},
    {EBUSY, "Resource busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Cross-device link"},
    {ENODEV, "No such device"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {ENFILE, "Too many open files in system"},
    {EMFILE, "Too many open files"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {ESPIPE, "Invalid seek"},
    {EROFS, "Read-only file system"},
    {EMLINK, "Too many links"},
    {EPIPE, "Broken pipe"},
    {EDOM, "Math argument"},
    {ERANGE, "Result too large"},
    {EDEADLK, "Resource deadlock would occur"},
    {ENAMETOOLONG, "Filename too long"},
    {ENOTEMPTY, "Directory not empty"},
    {ELOOP, "Too many levels of symbolic links"},
    {ENOMEDIUM, "Drive not ready"},  // DOS's words for an empty drive
};

}  // namespace

char* strerror(int errnum) {
  // The run-time handed out one static buffer, overwritten by the next call;
  // a caller that writes into it harms nothing here either.
  static char text[64];
  const char* found = "Unknown error";
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.number == errnum) {
      found = entry.text;
      break;
    }
  }
  std::snprintf(text, sizeof text, "%s", found);
  return text;
}

}  // namespace dos

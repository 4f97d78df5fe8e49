// The run-time's file calls: DOS handles, open/close, sizes, removal, status
// and attributes.
#include <cerrno>
#include <cstring>

#include "platform/dos.h"
#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/dos_path.h"
#include "platform/dosfs/drive.h"
#include "platform/dosfs/drive_map.h"
#include "platform/dosfs/file_service.h"
#include "platform/dosfs/standard_input.h"

namespace {

// The run-time's file mode bits of stat.
constexpr unsigned short kModeDirectory = 0040000;
constexpr unsigned short kModeRegular = 0100000;
constexpr unsigned short kModeExecute = 0000100;

// The _dos_ calls return the DOS code itself, where status below gives the other calls 0 or -1.
unsigned dosStatus(kv::DosError error) {
  return error == kv::DosError::none ? 0 : kv::reportDosError(error);
}

int status(kv::DosError error) {
  if (error == kv::DosError::none) {
    return 0;
  }
  kv::reportDosError(error);
  return -1;
}

// The comparison is case-sensitive, so the name has to come in upper case. The last dot decides:
// A.B.EXE counts as a program, and a name without a dot does not.
bool isProgramName(const std::string& name) {
  std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  return extension == "EXE" || extension == "COM" || extension == "BAT";
}

unsigned createWith(const char* path, unsigned attrib, bool exclusive, int* handle) {
  // A volume or directory bit is refused before any file is touched: 0x10 returns code 5.
  if ((attrib & ~(kv::kAttributeReadOnly | kv::kAttributeHidden | kv::kAttributeSystem |
                  kv::kAttributeArchive)) != 0) {
    return kv::reportDosError(kv::DosError::accessDenied);
  }
  kv::OpenRequest request;
  request.write = true;
  request.create = true;
  // _dos_creat empties a file that is already there, while _dos_creatnew asks for a new one, so
  // exactly one of truncate and exclusive is set.
  request.truncate = !exclusive;
  request.exclusive = exclusive;
  request.attributesWhenMade = attrib;
  request.attributesWhenEmptied = true;
  return dosStatus(kv::openFile(path, request, *handle));
}

}  // namespace

namespace dos {

unsigned _dos_open(const char* path, unsigned mode, int* handle) {
  // The low two bits choose the access: 0 reads, 1 writes, 2 does both, and 3 is refused with code
  // 12. Higher bits of mode are not looked at.
  unsigned access = mode & 0x03;
  if (access == 0x03) {
    return kv::reportDosError(kv::DosError::invalidAccess);
  }
  kv::OpenRequest request;
  request.read = access != 1;
  request.write = access != 0;
  return dosStatus(kv::openFile(path, request, *handle));
}

unsigned _dos_creat(const char* path, unsigned attrib, int* handle) {
  return createWith(path, attrib, false, handle);
}

unsigned _dos_creatnew(const char* path, unsigned attrib, int* handle) {
  return createWith(path, attrib, true, handle);
}

unsigned _dos_read(int handle, void* buffer, unsigned count, unsigned* numread) {
  // The count starts at 0 and is handed back even when the read fails, so the caller's numread is
  // set either way. Handle 0 has its own reader.
  unsigned done = 0;
  kv::DosError error = handle == 0 ? kv::readStandardInput(buffer, count, done)
                                   : kv::readFile(handle, buffer, count, done);
  *numread = done;
  return dosStatus(error);
}

unsigned _dos_write(int handle, const void* buffer, unsigned count, unsigned* numwritten) {
  unsigned done = 0;
  kv::DosError error = kv::writeFile(handle, buffer, count, done);
  *numwritten = done;
  return dosStatus(error);
}

unsigned _dos_close(int handle) { return dosStatus(kv::closeFile(handle)); }

int open(const char* path, int oflag, ...) {
  // A third argument may be read only when O_CREAT says the caller passed one. Otherwise this
  // default stands, which asks for no read-only attribute.
  int permission = S_IREAD | S_IWRITE;
  if ((oflag & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, oflag);
    permission = va_arg(arguments, int);
    va_end(arguments);
  }
  // Neither flag means reading only. Both together contradict each other and are refused before
  // the file is opened.
  int access = oflag & (O_WRONLY | O_RDWR);
  if (access == (O_WRONLY | O_RDWR)) {
    errno = EINVAL;
    return -1;
  }
  kv::OpenRequest request;
  request.read = access != O_WRONLY;
  request.write = access != O_RDONLY;
  request.create = (oflag & O_CREAT) != 0;
  request.truncate = (oflag & O_TRUNC) != 0;
  // O_EXCL has no effect without O_CREAT.
  request.exclusive = request.create && (oflag & O_EXCL) != 0;
  request.append = (oflag & O_APPEND) != 0;
  // Of the permission bits only S_IWRITE counts: a file made without it gets the read-only
  // attribute.
  request.attributesWhenMade = (permission & S_IWRITE) != 0 ? 0 : kv::kAttributeReadOnly;
  // Tested before openFile, so a refused call leaves the file's contents alone.
  if (request.truncate && !request.write) {
    errno = EACCES;  // emptying needs write access
    return -1;
  }
  int handle = -1;
  if (status(kv::openFile(path, request, handle)) != 0) {
    return -1;
  }
  bool wasText = false;
  (void)kv::setHandleMode(handle, (oflag & O_BINARY) == 0, wasText);  // a handle just opened
  return handle;
}

int close(int handle) { return status(kv::closeFile(handle)); }

long filelength(int handle) {
  std::int64_t length = 0;
  if (status(kv::fileLength(handle, length)) != 0) {
    return -1;
  }
  return static_cast<long>(length);
}

int chsize(int handle, long size) {
  if (size < 0) {
    errno = EINVAL;
    return -1;
  }
  return status(kv::resizeFile(handle, size));
}

// Returns the mode the handle had before, so a caller can set it back later; -1 means failure.
int _setmode(int handle, int mode) {
  if (mode != O_TEXT && mode != O_BINARY) {
    errno = EINVAL;
    return -1;
  }
  bool wasText = false;
  if (status(kv::setHandleMode(handle, mode == O_TEXT, wasText)) != 0) {
    return -1;
  }
  return wasText ? O_TEXT : O_BINARY;
}

int remove(const char* path) { return status(kv::removeFile(path)); }

unsigned _dos_getftime(int handle, unsigned* date, unsigned* time) {
  std::int64_t seconds = 0;
  if (kv::DosError error = kv::fileTime(handle, seconds); error != kv::DosError::none) {
    return kv::reportDosError(error);
  }
  // Noon plus 30 minutes and 11 seconds on 2000-01-01 gives date 20 << 9 | 1 << 5 | 1 = 10273 and
  // time 12 << 11 | 30 << 5 | 5 = 25541. Seconds are halved, so the odd one is lost and it reads
  // back as 10.
  kv::DosTimestamp stamp = kv::dosTimestamp(seconds);
  *date = stamp.date;
  *time = stamp.time;
  return 0;
}

unsigned _dos_setftime(int handle, unsigned date, unsigned time) {
  std::int64_t seconds = 0;
  kv::DosTimestamp stamp{static_cast<std::uint16_t>(date), static_cast<std::uint16_t>(time)};
  // The stamp above is already cut to 16 bits, so the full values are tested first; otherwise
  // 0x10021 would pass as 0x0021. A date of 0 has month 0, which hostSeconds refuses, and the
  // caller gets code 12.
  if (date > 0xFFFF || time > 0xFFFF || !kv::hostSeconds(stamp, seconds)) {
    return kv::reportDosError(kv::DosError::invalidAccess);
  }
  return dosStatus(kv::setFileTime(handle, seconds));
}

int stat(const char* path, struct stat* buffer) {
  kv::DriveEntry entry;
  if (status(kv::lookupPath(path, entry)) != 0) {
    // Whatever the lookup's failure was, errno becomes ENOENT; _doserrno still holds the DOS error
    // that status recorded.
    errno = ENOENT;
    return -1;
  }
  unsigned attributes = entry.attributes;
  unsigned short mode = S_IREAD;
  // Readable is given to every entry, and writable follows from the read-only attribute.
  // Directories also get the execute bit, as do files with a program's extension.
  if ((attributes & kv::kAttributeReadOnly) == 0) {
    mode |= S_IWRITE;
  }
  if ((attributes & kv::kAttributeDirectory) != 0) {
    mode |= kModeDirectory | kModeExecute;
  } else {
    mode |= kModeRegular;
    if (isProgramName(entry.dosName)) {
      mode |= kModeExecute;
    }
  }
  // Clears the fields that are not filled in below.
  std::memset(buffer, 0, sizeof *buffer);
  kv::DosPath parsed;
  (void)kv::parseDosPath(path, false, parsed);  // it named the entry just found
  // Drives count from 1 in the parsed path but from 0 in st_dev: A gives 0 and C gives 2.
  buffer->st_dev = static_cast<unsigned short>(parsed.drive - 1);
  buffer->st_mode = mode;
  buffer->st_size = static_cast<long>(entry.size);
  // The three times are all the time of last modification.
  buffer->st_atime = buffer->st_mtime = buffer->st_ctime = entry.modified;
  return 0;
}

unsigned _dos_getfileattr(const char* path, unsigned* attrib) {
  unsigned attributes = 0;
  kv::DosError error = kv::getAttributes(path, attributes);
  // On failure the caller's attrib keeps its old value, unlike the counts of _dos_read and
  // _dos_write.
  if (error == kv::DosError::none) {
    *attrib = attributes;
  }
  return dosStatus(error);
}

unsigned _dos_setfileattr(const char* path, unsigned attrib) {
  return dosStatus(kv::setAttributes(path, attrib));
}

}  // namespace dos

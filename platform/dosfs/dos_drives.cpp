// The run-time's drive and directory calls.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/machine.h"
#include "platform/dos.h"
#include "platform/dosfs/disk_space.h"
#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/drive_map.h"
#include "platform/dosfs/file_service.h"

namespace {

// Gives the run-time's int calls their 0 or -1. On success _doserrno and errno stay as they were.
int statusOf(kv::DosError error) {
  if (error == kv::DosError::none) {
    return 0;
  }
  kv::reportDosError(error);
  return -1;
}

// "C:\DIR", cut to the buffer as the callers expect; a null buffer gets one made.
char* currentDirectoryText(int drive, char* buffer, int maxlen) {
  // This test comes before drive - 1 is used as an index below.
  if (kv::driveSlot(drive) == nullptr) {
    errno = EACCES;
    return nullptr;
  }
  // The stored directory carries neither drive nor leading backslash, so both are put before it:
  // drive 3 with DIR gives C:\DIR.
  std::string text = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\" +
                     kv::machine().dos.currentDirectory[drive - 1];
  if (buffer == nullptr) {
    // The made buffer holds the whole text even when maxlen is smaller: C:\DIR with maxlen 4 gets
    // 7 bytes, with maxlen 80 it gets 80. It comes from malloc and the caller has to free it.
    std::size_t size = std::max<std::size_t>(text.size() + 1, maxlen > 0 ? maxlen : 0);
    buffer = static_cast<char*>(std::malloc(size));
    if (buffer == nullptr) {
      errno = ENOMEM;
      return nullptr;
    }
    maxlen = static_cast<int>(size);
  }
  // Only a caller's own buffer can fail here. Without the test, maxlen - 1 could turn negative and
  // become a huge length in the cast below.
  if (maxlen <= 0) {
    errno = ERANGE;
    return nullptr;
  }
  std::size_t length = std::min(text.size(), static_cast<std::size_t>(maxlen - 1));
  std::memcpy(buffer, text.c_str(), length);
  buffer[length] = '\0';
  return buffer;
}

}  // namespace

namespace dos {

void _dos_getdrive(unsigned* drive) { *drive = kv::machine().dos.currentDrive; }

void _dos_setdrive(unsigned drive, unsigned* numdrives) {
  kv::Machine::Lock lock(kv::Machine::instance());
  // Selecting a drive that is not there leaves the current one, as DOS did.
  if (kv::driveSlot(static_cast<int>(drive)) != nullptr) {
    kv::machine().dos.currentDrive = static_cast<std::uint8_t>(drive);
  }
  if (numdrives != nullptr) {
    *numdrives = static_cast<unsigned>(kv::logicalDriveCount());
  }
}

int _getdrive() { return kv::machine().dos.currentDrive; }

// _dos_setdrive passes over a missing drive without an error, so the drive is tested here first to
// give the caller its -1.
int _chdrive(int drive) {
  if (kv::driveSlot(drive) == nullptr) {
    errno = EACCES;
    return -1;
  }
  unsigned count = 0;
  _dos_setdrive(static_cast<unsigned>(drive), &count);
  return 0;
}

char* _getdcwd(int drive, char* buffer, int maxlen) {
  return currentDirectoryText(drive == 0 ? _getdrive() : drive, buffer, maxlen);
}

char* getcwd(char* buffer, int maxlen) { return currentDirectoryText(_getdrive(), buffer, maxlen); }

int chdir(const char* path) {
  kv::DosError error = kv::changeDirectory(path);
  // Both errors give ENOENT, so the change shows in _doserrno alone: 3 instead of 2.
  return statusOf(error == kv::DosError::fileNotFound ? kv::DosError::pathNotFound : error);
}

int mkdir(const char* path) { return statusOf(kv::makeDirectory(path)); }

int rmdir(const char* path) { return statusOf(kv::removeDirectory(path)); }

unsigned _dos_getdiskfree(unsigned drive, struct diskfree_t* info) {
  int number = drive == 0 ? _getdrive() : static_cast<int>(drive);
  kv::DiskFigures figures;
  if (kv::DosError error = kv::readDiskFigures(number, figures); error != kv::DosError::none) {
    // This sets errno too, so it has to run before errno is replaced below. The returned code and
    // _doserrno keep the DOS error: invalidDrive gives 15 with EINVAL, notReady gives 21 with
    // ENOMEDIUM.
    unsigned code = kv::reportDosError(error);
    // The run-time's answer for a drive it cannot report on, unless the
    // drive is only empty.
    if (error != kv::DosError::notReady) errno = EINVAL;
    return code;
  }
  info->total_clusters = figures.totalClusters;
  info->avail_clusters = figures.availableClusters;
  info->sectors_per_cluster = figures.sectorsPerCluster;
  info->bytes_per_sector = figures.bytesPerSector;
  return 0;
}

}  // namespace dos

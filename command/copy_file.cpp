#include <cstring>

#include "command/support.h"
#include "platform/dos.h"

namespace {

constexpr unsigned kChunk = 32768;
constexpr int kDiskFull = 39;
constexpr unsigned kKeptOffTarget = dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM;

char copy_buffer[kChunk];
char verify_buffer[kChunk];

unsigned long ClustersFor(unsigned long bytes, unsigned long cluster) {
  return cluster == 0 ? 0 : (bytes + cluster - 1) / cluster;
}

int HasRoom(const char* target, unsigned long size, int replacing, unsigned long old_size) {
  dos::diskfree_t figures;
  if (dos::_dos_getdiskfree(static_cast<unsigned>(DriveOf(target)), &figures) != 0) {
    return 1;  // the write finds out
  }
  unsigned long cluster =
      static_cast<unsigned long>(figures.sectors_per_cluster) * figures.bytes_per_sector;
  unsigned long room = figures.avail_clusters + (replacing ? ClustersFor(old_size, cluster) : 0);
  return ClustersFor(size, cluster) <= room;
}

int SameBytes(const char* source, const char* target) {
  int first = -1;
  int second = -1;
  int same = dos::_dos_open(source, dos::O_RDONLY, &first) == 0 &&
             dos::_dos_open(target, dos::O_RDONLY, &second) == 0;
  while (same) {
    unsigned got = 0;
    unsigned again = 0;
    if (dos::_dos_read(first, copy_buffer, kChunk, &got) != 0 ||
        dos::_dos_read(second, verify_buffer, kChunk, &again) != 0 || got != again ||
        std::memcmp(copy_buffer, verify_buffer, got) != 0) {
      same = 0;
    } else if (got == 0) {
      break;
    }
  }
  if (first >= 0) {
    dos::_dos_close(first);
  }
  if (second >= 0) {
    dos::_dos_close(second);
  }
  return same;
}

}  // namespace

int TargetHasRoom(const char* target, unsigned long size) {
  dos::find_t old;
  int replacing = dos::_dos_findfirst(target, dos::_A_HIDDEN | dos::_A_SYSTEM, &old) == 0;
  return HasRoom(target, size, replacing, replacing ? old.size : 0);
}

int CopyOneFile(const char* source, const char* target, int verify) {
  int from = -1;
  while (dos::_dos_open(source, dos::O_RDONLY, &from) != 0) {
    int answer = DiskErrorAnswer(source, "reading");
    if (answer != 'R') {
      return answer < 0 ? kCopyOpenError : kCopyReadError;
    }
  }
  unsigned long size = static_cast<unsigned long>(dos::filelength(from));
  unsigned date = 0;
  unsigned time = 0;
  dos::_dos_getftime(from, &date, &time);

  dos::find_t old;
  int replacing = dos::_dos_findfirst(target, dos::_A_HIDDEN | dos::_A_SYSTEM, &old) == 0;
  if (replacing && (old.attrib & kKeptOffTarget) != 0) {
    dos::_dos_close(from);
    return kCopyCreateError;
  }
  if (!HasRoom(target, size, replacing, replacing ? old.size : 0)) {
    dos::_dos_close(from);
    return kCopyNoRoom;
  }
  int to = -1;
  while (dos::_dos_creat(target, dos::_A_ARCH, &to) != 0) {
    int full = dos::_doserrno == kDiskFull;
    if (full || DiskErrorAnswer(target, "writing") != 'R') {
      dos::_dos_close(from);
      return full ? kCopyNoRoom : kCopyCreateError;
    }
  }
  int result = kCopyDone;
  for (;;) {
    unsigned got = 0;
    if (dos::_dos_read(from, copy_buffer, kChunk, &got) != 0) {
      int answer = DiskErrorAnswer(source, "reading");
      if (answer == 'R') {
        continue;
      }
      result = answer < 0 ? kCopyOpenError : kCopyReadError;
      break;
    }
    if (got == 0) {
      break;
    }
    unsigned written = 0;
    if (dos::_dos_write(to, copy_buffer, got, &written) != 0 || written != got) {
      result = dos::_doserrno == kDiskFull || written != got ? kCopyNoRoom : kCopyWriteError;
      break;
    }
  }
  dos::_dos_close(from);
  if (result == kCopyDone) {
    dos::_dos_setftime(to, date, time);
  }
  if (dos::_dos_close(to) != 0 && result == kCopyDone) {
    result = kCopyWriteError;
  }
  if (result == kCopyDone && verify && !SameBytes(source, target)) {
    result = kCopyVerifyError;
  }
  if (result != kCopyDone) {
    dos::remove(target);
  }
  return result;
}

const char* CopyMessage(int result) {
  switch (result) {
    case kCopyNoRoom:
      return "Insufficient disk space";
    case kCopyOpenError:
      return "Access denied";
    case kCopyCreateError:
      return "File creation error";
    case kCopyVerifyError:
      return "Verify error";
    case kCopyReadError:
      return "General failure";
    default:
      return "Write error";
  }
}

void ReportCopyFailure(int result, const char* source, const char* target) {
  dos::printf("%s - %s\n", CopyMessage(result), result == kCopyReadError ? source : target);
}

#include <cstring>

#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

constexpr unsigned kChunk = 32768;
constexpr int kDiskFull = 39;
constexpr char kEndOfText = 0x1A;  // Ctrl-Z, where a text file ends
constexpr unsigned kKeptOffTarget = dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM;

char copy_buffer[kChunk];
char verify_buffer[kChunk];

unsigned long ClustersFor(unsigned long bytes, unsigned long cluster) {
  return cluster == 0 ? 0 : (bytes + cluster - 1) / cluster;
}

// The room a command has left on the hard disk it copies to, by its own
// count: the host is asked once a command, not once a file. The count only
// lets a new file go ahead, and a disk filled meanwhile fails its write as
// one without room; a file that would replace another, or the count running
// out, asks the host again.
int counted_drive;  // 0: none counted
unsigned long counted_cluster;
unsigned long counted_room;

// A diskette may be changed for another, so its room is asked every time;
// the drive is looked at once a command.
int uncounted_drive;  // 0: none found to be a diskette yet

int MayCount(int drive) {
  if (drive == uncounted_drive) {
    return 0;
  }
  if (IsDisketteDrive(drive)) {
    uncounted_drive = drive;
    return 0;
  }
  return 1;
}

// Whether the count takes a new file of size bytes on the target's drive.
int CountedRoomTakes(const char* target, unsigned long size) {
  return DriveOf(target) == counted_drive && ClustersFor(size, counted_cluster) <= counted_room;
}

void TakeCountedRoom(unsigned long size) { counted_room -= ClustersFor(size, counted_cluster); }

int HasRoom(const char* target, unsigned long size, int replacing, unsigned long old_size) {
  int drive = DriveOf(target);
  if (!replacing && CountedRoomTakes(target, size)) {
    TakeCountedRoom(size);
    return 1;
  }
  counted_drive = 0;
  dos::diskfree_t figures;
  if (dos::_dos_getdiskfree(static_cast<unsigned>(drive), &figures) != 0) {
    return 1;  // the write finds out
  }
  unsigned long cluster =
      static_cast<unsigned long>(figures.sectors_per_cluster) * figures.bytes_per_sector;
  unsigned long room = figures.avail_clusters + (replacing ? ClustersFor(old_size, cluster) : 0);
  unsigned long needed = ClustersFor(size, cluster);
  if (needed > room) {
    return 0;
  }
  if (MayCount(drive)) {
    counted_drive = drive;
    counted_cluster = cluster;
    counted_room = room - needed;
  }
  return 1;
}

// Reads the target back against the source: for a text copy the source's
// bytes up to its first Ctrl-Z, then the one Ctrl-Z the copy ends with.
int SameBytes(const char* source, const char* target, int text) {
  int first = -1;
  int second = -1;
  int same = dos::_dos_open(source, dos::O_RDONLY, &first) == 0 &&
             dos::_dos_open(target, dos::O_RDONLY, &second) == 0;
  while (same) {
    unsigned got = 0;
    if (dos::_dos_read(first, copy_buffer, kChunk, &got) != 0) {
      same = 0;
      break;
    }
    unsigned kept = got;
    int ended = got == 0;
    if (text) {
      if (const void* end = std::memchr(copy_buffer, kEndOfText, got)) {
        kept = static_cast<unsigned>(static_cast<const char*>(end) - copy_buffer);
        ended = 1;
      }
    }
    unsigned again = 0;
    if (kept > 0 && (dos::_dos_read(second, verify_buffer, kept, &again) != 0 || again != kept ||
                     std::memcmp(copy_buffer, verify_buffer, kept) != 0)) {
      same = 0;
    } else if (ended) {
      unsigned rest = 0;
      same = dos::_dos_read(second, verify_buffer, 2, &rest) == 0 && rest == (text ? 1u : 0u) &&
             (!text || verify_buffer[0] == kEndOfText);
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

void CountRoomAfresh() {
  counted_drive = 0;
  uncounted_drive = 0;
}

int TargetHasRoom(const char* target, unsigned long size) {
  dos::find_t old;
  int replacing = dos::_dos_findfirst(target, dos::_A_HIDDEN | dos::_A_SYSTEM, &old) == 0;
  return HasRoom(target, size, replacing, replacing ? old.size : 0);
}

int CopyOneFile(const char* source, const char* target, int verify) {
  return CopyOneFileAs(source, target, verify, 0);
}

int CopyOneFileAs(const char* source, const char* target, int verify, int text) {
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

  unsigned long needed = size + (text ? 1 : 0);
  int to = -1;
  // A new file the counted room takes is made straight away: only a target
  // that is there already needs a look first.
  if (CountedRoomTakes(target, needed) && dos::_dos_creatnew(target, dos::_A_ARCH, &to) == 0) {
    TakeCountedRoom(needed);
  } else {
    dos::find_t old;
    int replacing = dos::_dos_findfirst(target, dos::_A_HIDDEN | dos::_A_SYSTEM, &old) == 0;
    if (replacing && (old.attrib & kKeptOffTarget) != 0) {
      dos::_dos_close(from);
      return kCopyCreateError;
    }
    if (!HasRoom(target, needed, replacing, replacing ? old.size : 0)) {
      dos::_dos_close(from);
      return kCopyNoRoom;
    }
    while (dos::_dos_creat(target, dos::_A_ARCH, &to) != 0) {
      int full = dos::_doserrno == kDiskFull;
      if (full || DiskErrorAnswer(target, "writing") != 'R') {
        dos::_dos_close(from);
        return full ? kCopyNoRoom : kCopyCreateError;
      }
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
    int ended = got < kChunk;  // a short read is a file's end: no read past it
    if (const void* end = text ? std::memchr(copy_buffer, kEndOfText, got) : nullptr) {
      got = static_cast<unsigned>(static_cast<const char*>(end) - copy_buffer);
      ended = 1;
    }
    if (ended && text) {
      copy_buffer[got++] = kEndOfText;  // the one Ctrl-Z a text copy ends with
    }
    unsigned written = 0;
    if (got > 0 && (dos::_dos_write(to, copy_buffer, got, &written) != 0 || written != got)) {
      result = dos::_doserrno == kDiskFull || written != got ? kCopyNoRoom : kCopyWriteError;
      break;
    }
    if (ended) {
      break;
    }
  }
  dos::_dos_close(from);
  if (result == kCopyDone) {
    dos::_dos_setftime(to, date, time);
  }
  if (dos::_dos_close(to) != 0 && result == kCopyDone) {
    // Bytes held back until the close meet a full disk there.
    result = dos::_doserrno == kDiskFull ? kCopyNoRoom : kCopyWriteError;
  }
  if (result == kCopyDone && verify && !SameBytes(source, target, text)) {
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
      return messages::kNoRoom;
    case kCopyOpenError:
      return "Access denied";
    case kCopyCreateError:
      return messages::kCreationError;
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

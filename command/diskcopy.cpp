#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "command/diskette_kinds.h"
#include "command/interpreter.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

constexpr int kDone = 0;
constexpr int kHardError = 3;
constexpr int kStartError = 4;
constexpr int kMaxEntries = 4096;
constexpr unsigned long kMaxBytes = 2949120;  // the largest diskette's room
constexpr unsigned kEverything = dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR;
constexpr unsigned kFileBits = dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH;
constexpr unsigned kDirectoryBits = dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH;

// One file or directory of the source, below its root; a directory comes
// before what it holds.
struct DisketteEntry {
  char path[kMaxPath + 1];
  unsigned char attrib;
  unsigned short date;
  unsigned short time;
  unsigned long size;
  unsigned long offset;  // of its bytes in diskette_bytes
};

DisketteEntry entries[kMaxEntries];
int entry_count;
char diskette_bytes[kMaxBytes];
unsigned long bytes_used;

// "A:" alone, or nothing for the current drive.
int DriveParameter(const char* text) {
  if (std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' && text[2] == '\0') {
    return DriveOf(text);
  }
  return 0;
}

// "A:\" and a path below the root, into a buffer of kJoinSize; the callers
// keep below within kMaxPath.
void DrivePath(int drive, const char* below, char* out) {
  out[0] = static_cast<char>('A' + drive - 1);
  out[1] = ':';
  out[2] = '\\';
  std::size_t length = std::min(std::strlen(below), static_cast<std::size_t>(kJoinSize - 4));
  std::memcpy(out + 3, below, length);
  out[3 + length] = '\0';
}

// A found name's path below the root, into a buffer of kJoinSize: NAME in
// the root, below\NAME deeper; 0 when it is too long for DrivePath.
int InsidePath(const char* below, const char* name, char* inside) {
  if (below[0] == '\0') {
    std::strcpy(inside, name);
  } else {
    JoinPath(below, name, inside);
  }
  return std::strlen(inside) <= kMaxPath - 3;
}

// Reads what a directory holds, and below it, into the entries; 0 when it
// does not fit or cannot be read.
int ReadDirectory(int drive, const char* below) {
  char path[kJoinSize];
  char pattern[kJoinSize];
  DrivePath(drive, below, path);
  JoinPath(path, "*.*", pattern);
  dos::find_t found;
  for (unsigned more = dos::_dos_findfirst(pattern, kEverything, &found); more == 0;
       more = dos::_dos_findnext(&found)) {
    if (found.name[0] == '.') {
      continue;
    }
    if (entry_count == kMaxEntries) {
      return 0;
    }
    DisketteEntry& entry = entries[entry_count];
    char inside[kJoinSize];
    if (!InsidePath(below, found.name, inside)) {
      return 0;
    }
    std::strcpy(entry.path, inside);
    entry.attrib = static_cast<unsigned char>(found.attrib);
    entry.date = found.wr_date;
    entry.time = found.wr_time;
    entry.size = 0;
    entry.offset = bytes_used;
    entry_count++;
    if ((found.attrib & dos::_A_SUBDIR) != 0) {
      if (!ReadDirectory(drive, inside)) {
        return 0;
      }
      continue;
    }
    char file[kJoinSize];
    DrivePath(drive, inside, file);
    int handle = -1;
    if (found.size > kMaxBytes - bytes_used || dos::_dos_open(file, dos::O_RDONLY, &handle) != 0) {
      return 0;
    }
    unsigned got = 0;
    unsigned read_error = dos::_dos_read(handle, diskette_bytes + bytes_used, found.size, &got);
    dos::_dos_close(handle);
    if (read_error != 0 || got != found.size) {
      return 0;
    }
    entry.size = got;
    bytes_used += got;
  }
  return 1;
}

// Takes everything off a diskette; 0 when something stays.
int ClearDirectory(int drive, const char* below) {
  char path[kJoinSize];
  char pattern[kJoinSize];
  DrivePath(drive, below, path);
  JoinPath(path, "*.*", pattern);
  dos::find_t found;
  int cleared = 1;
  for (unsigned more = dos::_dos_findfirst(pattern, kEverything, &found); more == 0;
       more = dos::_dos_findnext(&found)) {
    if (found.name[0] == '.') {
      continue;
    }
    char inside[kJoinSize];
    char full[kJoinSize];
    if (!InsidePath(below, found.name, inside)) {
      cleared = 0;  // cut short it would name something else
      continue;
    }
    DrivePath(drive, inside, full);
    if ((found.attrib & dos::_A_SUBDIR) != 0) {
      cleared = ClearDirectory(drive, inside) && dos::rmdir(full) == 0 && cleared;
    } else {
      dos::_dos_setfileattr(full, dos::_A_NORMAL);
      cleared = dos::remove(full) == 0 && cleared;
    }
  }
  return cleared;
}

int WriteEntry(int drive, const DisketteEntry& entry) {
  char full[kJoinSize];
  DrivePath(drive, entry.path, full);
  if ((entry.attrib & dos::_A_SUBDIR) != 0) {
    if (dos::mkdir(full) != 0) {
      return 0;
    }
    return (entry.attrib & kDirectoryBits) == 0 ||
           dos::_dos_setfileattr(full, entry.attrib & kDirectoryBits) == 0;
  }
  int handle = -1;
  if (dos::_dos_creat(full, dos::_A_NORMAL, &handle) != 0) {
    return 0;
  }
  unsigned written = 0;
  int ok = dos::_dos_write(handle, diskette_bytes + entry.offset, entry.size, &written) == 0 &&
           written == entry.size;
  ok = ok && dos::_dos_setftime(handle, entry.date, entry.time) == 0;
  ok = dos::_dos_close(handle) == 0 && ok;
  return ok && dos::_dos_setfileattr(full, entry.attrib & kFileBits) == 0;
}

int SameKind(const dos::diskfree_t& a, const dos::diskfree_t& b) {
  return a.total_clusters == b.total_clusters && a.sectors_per_cluster == b.sectors_per_cluster &&
         a.bytes_per_sector == b.bytes_per_sector;
}

void ShowKind(const dos::diskfree_t& figures) {
  for (const DisketteKind& kind : kDisketteKinds) {
    if (kind.clusters == figures.total_clusters) {
      dos::printf("\nCopying %d tracks\n%d Sectors/Track, 2 Side(s)\n", kind.tracks, kind.sectors);
    }
  }
}

int ProcessEnded(int status) {
  dos::printf("\nCopy process ended\n");
  return status;
}

int target_status;

// Whether the target drive holds a diskette of the source's kind; when not,
// the status to end with is in target_status.
int TargetFits(int target, const dos::diskfree_t& source_kind) {
  target_status = kHardError;
  dos::diskfree_t target_kind;
  if (!DriveReady(target, "writing") ||
      dos::_dos_getdiskfree(static_cast<unsigned>(target), &target_kind) != 0) {
    return 0;
  }
  if (!SameKind(source_kind, target_kind)) {
    dos::printf("\nDrive types or diskette types\nnot compatible\n");
    target_status = kStartError;
    return 0;
  }
  return 1;
}

// One diskette copied; the status of the copy.
int CopyDiskette(int source, int target) {
  char source_letter = static_cast<char>('A' + source - 1);
  char target_letter = static_cast<char>('A' + target - 1);
  dos::printf("\nInsert SOURCE diskette in drive %c:\n", source_letter);
  if (source != target) {
    dos::printf("\nInsert TARGET diskette in drive %c:\n", target_letter);
  }
  dos::printf("\n");
  PressAnyKey();
  if (!DriveReady(source, "reading")) {
    return ProcessEnded(kHardError);
  }
  dos::diskfree_t source_kind;
  if (dos::_dos_getdiskfree(static_cast<unsigned>(source), &source_kind) != 0) {
    return ProcessEnded(kHardError);
  }
  if (source != target && !TargetFits(target, source_kind)) {
    return ProcessEnded(target_status);
  }
  ShowKind(source_kind);
  entry_count = 0;
  bytes_used = 0;
  if (!ReadDirectory(source, "")) {
    dos::printf("\nUnrecoverable read error on drive %c:\n", source_letter);
    return ProcessEnded(kHardError);
  }
  if (source == target) {
    dos::printf("\nInsert TARGET diskette in drive %c:\n\n", target_letter);
    PressAnyKey();
  }
  if (source == target && !TargetFits(target, source_kind)) {
    return ProcessEnded(target_status);
  }
  char root[4] = {target_letter, ':', '\\', '\0'};
  dos::chdir(root);  // a current directory could not be removed
  int written = ClearDirectory(target, "");
  for (int i = 0; written && i < entry_count; i++) {
    written = WriteEntry(target, entries[i]);
  }
  if (!written) {
    dos::printf("\nUnrecoverable write error on drive %c:\n", target_letter);
    dos::printf("Target diskette may be unusable\n");
    return ProcessEnded(kHardError);
  }
  return kDone;
}

}  // namespace

// DISKCOPY [A: [B:]]: a whole diskette onto another of its kind, in one drive
// by swapping the diskettes.
int CmdDiskcopy(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "", 0, 2, &parsed)) {
    return kStartError;
  }
  int source = parsed.count > 0 ? DriveParameter(parsed.param[0]) : dos::_getdrive();
  int target = parsed.count > 1 ? DriveParameter(parsed.param[1]) : source;
  if (!IsDisketteDrive(source) || !IsDisketteDrive(target)) {
    dos::printf("%s\n", messages::kInvalidDrive);
    dos::printf("Specified drive does not exist\nor is non-removable\n");
    return kStartError;
  }
  int status = kDone;
  for (;;) {
    status = CopyDiskette(source, target);
    int answer = AskLetter("\nCopy another diskette (Y/N)? ", "YN");
    if (answer != 'Y') {
      return status;
    }
  }
}

#include <cstdio>
#include <cstring>

#include "command/interpreter.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

constexpr unsigned kChunk = 32768;
constexpr int kNameSize = 13;
constexpr char kEndOfText = 0x1A;  // Ctrl-Z

char join_buffer[kChunk];

// Appends one file to the open target, as text up to its first Ctrl-Z; 0
// when it could not be read or written.
int AppendFile(int target, const char* source, int text) {
  int handle = -1;
  if (dos::_dos_open(source, dos::O_RDONLY, &handle) != 0) {
    return 0;
  }
  int ok = 1;
  for (;;) {
    unsigned got = 0;
    unsigned written = 0;
    if (dos::_dos_read(handle, join_buffer, kChunk, &got) != 0) {
      ok = 0;
      break;
    }
    if (got == 0) {
      break;
    }
    int ended = 0;
    if (const void* end = text ? std::memchr(join_buffer, kEndOfText, got) : nullptr) {
      got = static_cast<unsigned>(static_cast<const char*>(end) - join_buffer);
      ended = 1;
    }
    if (got > 0 && (dos::_dos_write(target, join_buffer, got, &written) != 0 || written != got)) {
      ok = 0;
      break;
    }
    if (ended) {
      break;
    }
  }
  dos::_dos_close(handle);
  return ok;
}

// Several files into one, as COPY joined them: the target made afresh; as
// text, one Ctrl-Z ends it.
int JoinFiles(const char* search, const char* source_directory, const char* target, int text) {
  // Made afresh, a target among the files joined would be lost before it is
  // read; one that does not get room is kept as it was.
  unsigned long total = 0;
  dos::find_t found;
  for (unsigned more = dos::_dos_findfirst(search, dos::_A_NORMAL, &found); more == 0;
       more = dos::_dos_findnext(&found)) {
    char from[kJoinSize];
    JoinPath(source_directory, found.name, from);
    if (std::strcmp(from, target) == 0) {
      dos::printf("Content of destination lost before copy\n");
      dos::printf("%9d File(s) copied\n", 0);
      return 1;
    }
    total += found.size;
  }
  if (dos::_dos_findfirst(target, dos::_A_HIDDEN | dos::_A_SYSTEM, &found) == 0 &&
      (found.attrib & (dos::_A_HIDDEN | dos::_A_SYSTEM)) != 0) {
    dos::printf("%s\n", messages::kCreationError);
    return 1;
  }
  if (!TargetHasRoom(target, total + (text ? 1 : 0))) {
    dos::printf("%s\n", messages::kNoRoom);
    dos::printf("%9d File(s) copied\n", 0);
    return 1;
  }
  int handle = -1;
  if (dos::_dos_creat(target, dos::_A_ARCH, &handle) != 0) {
    dos::printf("%s\n", messages::kCreationError);
    return 1;
  }
  int ok = 1;
  for (unsigned more = dos::_dos_findfirst(search, dos::_A_NORMAL, &found); more == 0 && ok;
       more = dos::_dos_findnext(&found)) {
    char from[kJoinSize];
    JoinPath(source_directory, found.name, from);
    dos::printf("%s\n", from);
    ok = AppendFile(handle, from, text);
  }
  if (ok && text) {
    unsigned written = 0;
    ok = dos::_dos_write(handle, &kEndOfText, 1, &written) == 0 && written == 1;
  }
  ok = dos::_dos_close(handle) == 0 && ok;
  if (!ok) {
    dos::remove(target);
    dos::printf("Write error - %s\n", target);
    dos::printf("%9d File(s) copied\n", 0);
    return 1;
  }
  dos::printf("%9d File(s) copied\n", 1);
  return 0;
}

}  // namespace

// COPY source [target] [/V] [/A] [/B]: files, wild cards allowed, into a
// directory, a name made from a pattern, or (several files) joined into one.
// /A copies text (up to a Ctrl-Z, one Ctrl-Z after it), /B every byte; a
// join is text unless /B says otherwise, a copy binary unless /A does.
int CmdCopy(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "VAB", 1, 2, &parsed)) {
    return 1;
  }
  CountRoomAfresh();
  int verify = HasSwitch(&parsed, 'V');
  int binary = HasSwitch(&parsed, 'B');
  int text = HasSwitch(&parsed, 'A') && !binary;
  const char* source = parsed.param[0];
  const char* target = parsed.count > 1 ? parsed.param[1] : ".";
  char source_directory[kMaxPath + 1];
  char name[kMaxPath + 1];
  if (!ReadyDrives(source, target) || !SearchParts(source, source_directory, name)) {
    return 1;
  }
  char pattern[kNameSize];
  DosName(name, pattern);
  char search[kJoinSize];
  JoinPath(source_directory, pattern, search);
  dos::find_t found;
  int several = HasWildcards(pattern) || std::strcmp(pattern, "*.*") == 0;
  if (!IsDirectory(source_directory) || dos::_dos_findfirst(search, dos::_A_NORMAL, &found) != 0) {
    dos::printf("%s - %s\n", messages::kFileNotFound, source);
    dos::printf("%9d File(s) copied\n", 0);
    return 1;
  }

  char target_full[kMaxPath + 1];
  char target_directory[kMaxPath + 1];
  char target_name[kNameSize];
  if (!FullPath(target, target_full)) {
    dos::printf("%s\n", messages::kInvalidPath);
    return 1;
  }
  int length = static_cast<int>(std::strlen(target));
  if (target[length - 1] == '\\' || target[length - 1] == ':' || IsDirectory(target_full)) {
    std::strcpy(target_directory, target_full);
    std::strcpy(target_name, "*.*");
  } else {
    SplitPath(target_full, target_directory, name);
    if (!HasWildcards(name) && IsBadName(name)) {
      name[0] = '\0';  // no name DOS would make
    }
    DosName(name, target_name);
  }
  if (!IsDirectory(target_directory) || target_name[0] == '\0') {
    dos::printf("%s\n", messages::kPathNotFound);
    dos::printf("%9d File(s) copied\n", 0);
    return 1;
  }
  if (several && !HasWildcards(target_name)) {
    char whole[kJoinSize];
    JoinPath(target_directory, target_name, whole);
    return JoinFiles(search, source_directory, whole, !binary);
  }

  int copied = 0;
  int status = 0;
  do {
    char from[kJoinSize];
    char to[kJoinSize];
    char made[kNameSize];
    JoinPath(source_directory, found.name, from);
    if (std::strcmp(target_name, "*.*") == 0) {
      std::strcpy(made, found.name);  // a found name is a DOS name already
    } else {
      ApplyPattern(target_name, found.name, made);
    }
    JoinPath(target_directory, made, to);
    if (several) {
      dos::printf("%s\n", from);
    }
    if (std::strcmp(from, to) == 0) {
      dos::printf("%s\n", messages::kOntoItself);
      status = 1;
      break;
    }
    int result = CopyOneFileAs(from, to, verify, text);
    if (result != kCopyDone) {
      ReportCopyFailure(result, from, to);
      status = 1;
      break;
    }
    copied++;
    if (Stopped()) {
      status = 1;
      break;
    }
  } while (dos::_dos_findnext(&found) == 0);
  dos::printf("%9d File(s) copied\n", copied);
  return status;
}

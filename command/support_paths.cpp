/*
 * Turns what a user typed into full paths and 8.3 names, and asks the disk what stands there.
 * FullPath comes first: SplitPath, SearchParts and MakeDirectories work on its upper-case form
 * with a drive and a backslash. Matching and renaming both go through Fields, which lays a name
 * out in 11 fixed columns, so that pattern and name can be compared or merged column by column.
 */
#include <cctype>
#include <cstdio>
#include <cstring>

#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

constexpr int kNameWidth = 8;
constexpr int kExtensionWidth = 3;
constexpr unsigned short kModeDirectory = 0040000;

// A name or pattern as DOS's directory held it: 8 and 3 blank-padded
// characters, a "*" filling the rest of its part with "?".
void Fields(const char* text, char* fields) {
  std::memset(fields, ' ', kNameWidth + kExtensionWidth);
  const char* dot = std::strchr(text, '.');
  const char* part = text;
  int widths[2] = {kNameWidth, kExtensionWidth};
  char* places[2] = {fields, fields + kNameWidth};
  for (int k = 0; k < 2; k++) {
    const char* end =
        k == 0 ? (dot != nullptr ? dot : text + std::strlen(text)) : part + std::strlen(part);
    for (int i = 0; i < widths[k] && part + i < end; i++) {
      if (part[i] == '*') {
        std::memset(places[k] + i, '?', static_cast<std::size_t>(widths[k] - i));
        break;
      }
      places[k][i] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[i])));
    }
    if (dot == nullptr) {
      break;
    }
    part = dot + 1;
  }
}

void AppendTrimmed(char* out, const char* field, int width) {
  int length = width;
  while (length > 0 && field[length - 1] == ' ') {
    length--;
  }
  std::size_t end = std::strlen(out);
  std::memcpy(out + end, field, static_cast<std::size_t>(length));
  out[end + static_cast<std::size_t>(length)] = '\0';
}

}  // namespace

int DriveOf(const char* path) {
  if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    return std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1;
  }
  return dos::_getdrive();
}

int DriveExists(int drive) {
  char directory[kMaxPath + 1];
  // A drive exists when DOS can name its current directory; the range is tested first so that only
  // A to Z are asked for.
  return drive >= 1 && drive <= 26 && dos::_getdcwd(drive, directory, kMaxPath) != nullptr;
}

int FullPath(const char* path, char* full) {
  int drive = DriveOf(path);
  const char* rest = path[0] != '\0' && path[1] == ':' ? path + 2 : path;
  char work[kJoinSize];
  if (rest[0] == '\\') {
    std::snprintf(work, sizeof work, "%c:\\", 'A' + drive - 1);
  } else if (dos::_getdcwd(drive, work, kMaxPath) == nullptr) {
    return 0;
  }
  int length = static_cast<int>(std::strlen(work));
  while (*rest != '\0') {
    while (*rest == '\\') {
      rest++;
    }
    const char* end = rest;
    while (*end != '\0' && *end != '\\') {
      end++;
    }
    int size = static_cast<int>(end - rest);
    if (size == 0 || (size == 1 && rest[0] == '.')) {
      // nothing to add
    } else if (size == 2 && rest[0] == '.' && rest[1] == '.') {
      // The first three characters, "C:\", are never taken away. "C:\DIR\SUB" is cut from 10 to 7
      // characters here and to 6 below, which leaves "C:\DIR".
      while (length > 3 && work[length - 1] != '\\') {
        length--;
      }
      if (length > 3) {
        length--;  // the backslash before the name taken away
      }
      work[length] = '\0';
    } else {
      // Counts the backslash with the part, so the result and its zero fit in kMaxPath + 1; full
      // is not written when this fails.
      if (length + 1 + size > kMaxPath) {
        return 0;
      }
      if (work[length - 1] != '\\') {
        work[length++] = '\\';
      }
      for (int i = 0; i < size; i++) {
        work[length++] = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[i])));
      }
      work[length] = '\0';
    }
    rest = end;
  }
  std::strcpy(full, work);
  return 1;
}

void SplitPath(const char* full, char* directory, char* name) {
  const char* last = std::strrchr(full, '\\');
  if (last == nullptr) {
    std::strcpy(directory, full);
    name[0] = '\0';
    return;
  }
  std::strcpy(name, last + 1);
  int length = static_cast<int>(last - full);
  // In "C:\NAME" the last backslash is at 2, so the length grows to 3 and the directory is "C:\";
  // in "C:\DIR\NAME" it is at 6 and "C:\DIR" needs no change.
  if (length <= 2) {
    length++;  // the root keeps its backslash
  }
  std::memcpy(directory, full, static_cast<std::size_t>(length));
  directory[length] = '\0';
}

int SearchParts(const char* path, char* directory, char* name) {
  char full[kMaxPath + 1];
  if (!FullPath(path, full)) {
    dos::printf("%s\n", messages::kInvalidPath);
    return 0;
  }
  // A path with wildcards is not looked up, as it names no single directory. A root that the
  // lookup does not report as a directory comes out with an empty name, which callers must expect.
  if (!HasWildcards(full) && IsDirectory(full)) {
    std::strcpy(directory, full);
    std::strcpy(name, "*.*");
  } else {
    SplitPath(full, directory, name);
  }
  return 1;
}

void JoinPath(const char* directory, const char* name, char* out) {
  int length = static_cast<int>(std::strlen(directory));
  const char* gap = length > 0 && directory[length - 1] == '\\' ? "" : "\\";
  // Cut to the buffer as a formatted print would, at a fraction of its cost.
  int used = 0;
  const char* parts[] = {directory, gap, name};
  for (const char* part : parts) {
    for (; *part != '\0' && used + 1 < kJoinSize; ++part) {
      out[used++] = *part;
    }
  }
  out[used] = '\0';
}

int HasWildcards(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

int IsDirectory(const char* path) {
  struct dos::stat info;
  return dos::stat(path, &info) == 0 && (info.st_mode & kModeDirectory) != 0;
}

int MakeDirectories(const char* full) {
  if (IsDirectory(full)) {
    return 1;
  }
  char parent[kMaxPath + 1];
  char name[kMaxPath + 1];
  SplitPath(full, parent, name);
  // Works upward until a directory exists, then makes the missing ones on the way back: for C:\A\B
  // first C:\A, then C:\A\B. The empty name of a root ends the recursion when even the root is not
  // found. Directories already made stay when a deeper one fails.
  return name[0] != '\0' && MakeDirectories(parent) && dos::mkdir(full) == 0;
}

int IsFile(const char* path) {
  struct dos::stat info;
  return dos::stat(path, &info) == 0 && (info.st_mode & kModeDirectory) == 0;
}

int MatchName(const char* pattern, const char* name) {
  if (name[0] == '.') {
    return std::strcmp(pattern, name) == 0;  // . and .. are no names to match
  }
  char wanted[kNameWidth + kExtensionWidth];
  char have[kNameWidth + kExtensionWidth];
  Fields(pattern, wanted);
  Fields(name, have);
  for (int i = 0; i < kNameWidth + kExtensionWidth; i++) {
    // A "?" also accepts the blank of a shorter name, so "A?.TXT" matches A.TXT. Both sides are
    // upper case by now, so case does not count.
    if (wanted[i] != '?' && wanted[i] != have[i]) {
      return 0;
    }
  }
  return 1;
}

void ApplyPattern(const char* pattern, const char* name, char* out) {
  char wanted[kNameWidth + kExtensionWidth];
  char have[kNameWidth + kExtensionWidth];
  Fields(pattern, wanted);
  Fields(name, have);
  for (int i = 0; i < kNameWidth + kExtensionWidth; i++) {
    // Each "?" takes the character in the same column of the name: "B*.*" makes DATA.TXT into
    // BATA.TXT.
    if (wanted[i] == '?') {
      wanted[i] = have[i];
    }
  }
  out[0] = '\0';
  AppendTrimmed(out, wanted, kNameWidth);
  if (std::strncmp(wanted + kNameWidth, "   ", kExtensionWidth) != 0) {
    std::strcat(out, ".");
    AppendTrimmed(out, wanted + kNameWidth, kExtensionWidth);
  }
}

void DosName(const char* text, char* out) {
  constexpr std::size_t kShortest = kNameWidth + 1 + kExtensionWidth;
  // 8 + 1 + 3 characters and the zero are just the 13 that out holds; anything longer has to go
  // through the columns.
  if (std::strlen(text) <= kShortest) {
    std::strcpy(out, text);
    return;
  }
  ApplyPattern(text, text, out);
}

int MatchesEverything(const char* pattern) {
  char wanted[kNameWidth + kExtensionWidth];
  Fields(pattern, wanted);
  for (char c : wanted) {
    // A lone "*" is not every name here: its extension columns stay blank, so it stands for names
    // without one.
    if (c != '?') {
      return 0;
    }
  }
  return 1;
}

int IsBadName(const char* name) {
  if (name[0] == '\0' || name[0] == '.') {
    return 1;
  }
  int dots = 0;
  for (const char* p = name; *p != '\0'; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    // "*" and "?" are not refused here, so a caller that cannot take a pattern has to ask
    // HasWildcards as well.
    if (c == '.') {
      dots++;
    } else if (c <= ' ' || std::strchr("\"/\\[]:|<>+=;,", c) != nullptr) {
      return 1;
    }
  }
  return dots > 1;
}

int VolumeLabel(int drive, char* label) {
  char pattern[8];
  std::snprintf(pattern, sizeof pattern, "%c:\\*.*", 'A' + drive - 1);
  dos::find_t found;
  if (dos::_dos_findfirst(pattern, dos::_A_VOLID, &found) != 0) {
    return 0;
  }
  std::strcpy(label, found.name);
  char* dot = std::strchr(label, '.');
  if (dot != nullptr) {
    // Closes the gap left by the dot. From ".LAB" the length is 4, which moves "LAB" and its zero;
    // memmove is needed because the two ranges overlap.
    std::memmove(dot, dot + 1, std::strlen(dot));  // the find splits it as a name
  }
  return 1;
}

void ShowVolume(int drive) {
  char label[16];
  if (VolumeLabel(drive, label)) {
    dos::printf(" Volume in drive %c is %s\n", 'A' + drive - 1, label);
  } else {
    dos::printf(" Volume in drive %c has no label\n", 'A' + drive - 1);
  }
}

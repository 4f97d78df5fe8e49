#include <cstdio>
#include <cstring>

#include "command/interpreter.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

constexpr int kMaxPrefix = 4 * kMaxPath;
constexpr unsigned kShown = dos::_A_HIDDEN | dos::_A_SYSTEM;
// Directories alone: the files beside them are never read.
constexpr unsigned kDirectoriesOnly = kShown | dos::_A_SUBDIR | dos::_A_SUBDIR << 8;

// The lines of the drawing: in the code page's box characters, or plain.
struct Lines {
  const char* branch;   // a directory with more after it
  const char* last;     // the last directory of its parent
  const char* through;  // the line carried past the deeper levels
};
constexpr Lines kBoxLines = {"\xC3\xC4\xC4\xC4", "\xC0\xC4\xC4\xC4", "\xB3   "};
constexpr Lines kPlainLines = {"+---", "\\---", "|   "};

const Lines* lines;
int with_files;
int stopped;  // by Ctrl-C: the drawing ends where it is

int IsSubdirectory(const dos::find_t& found) {
  return (found.attrib & dos::_A_SUBDIR) != 0 && found.name[0] != '.';
}

// The first (or the next) subdirectory of a find into found; 0 when there
// are no more.
int FindSubdirectory(const char* pattern, int first, dos::find_t* found) {
  unsigned more =
      first ? dos::_dos_findfirst(pattern, kDirectoriesOnly, found) : dos::_dos_findnext(found);
  while (more == 0 && !IsSubdirectory(*found)) {
    more = dos::_dos_findnext(found);
  }
  return more == 0;
}

void ShowFiles(const char* pattern, const char* prefix, int more_below) {
  const char* lead = more_below ? lines->through : "    ";
  int shown = 0;
  dos::find_t found;
  for (unsigned more = dos::_dos_findfirst(pattern, kShown, &found); more == 0;
       more = dos::_dos_findnext(&found)) {
    dos::printf("%s%s%s\n", prefix, lead, found.name);
    shown++;
  }
  if (shown > 0) {
    dos::printf("%s%s\n", prefix, lead);
  }
}

// Draws what is below a directory; returns whether it holds directories.
// One find walks them, a step ahead of the drawing: a directory is the last
// of its parent when no other follows it.
int ShowTree(const char* directory, const char* prefix) {
  char pattern[kJoinSize];
  JoinPath(directory, "*.*", pattern);
  dos::find_t found;
  int any = FindSubdirectory(pattern, 1, &found);
  if (with_files) {
    ShowFiles(pattern, prefix, any);
  }
  for (int more = any; more;) {
    if (stopped || (stopped = Stopped()) != 0) {
      break;
    }
    char name[sizeof found.name];
    std::strcpy(name, found.name);
    more = FindSubdirectory(pattern, 0, &found);
    int last = !more;
    dos::printf("%s%s%s\n", prefix, last ? lines->last : lines->branch, name);
    char below[kJoinSize];
    char deeper[kMaxPrefix + 8];
    JoinPath(directory, name, below);
    std::snprintf(deeper, sizeof deeper, "%s%s", prefix, last ? "    " : lines->through);
    if (std::strlen(deeper) < kMaxPrefix) {
      ShowTree(below, deeper);
    }
  }
  return any;
}

}  // namespace

// TREE [drive:][path] [/F] [/A]: the directories below a path drawn as a
// tree, with /F the files of each, with /A in plain characters.
int CmdTree(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "FA", 0, 1, &parsed)) {
    return 1;
  }
  lines = HasSwitch(&parsed, 'A') ? &kPlainLines : &kBoxLines;
  with_files = HasSwitch(&parsed, 'F');
  stopped = 0;
  const char* given = parsed.count > 0 ? parsed.param[0] : "";
  int drive = ReadyDrive(given, "reading");
  if (drive == 0) {
    return 1;
  }
  char full[kMaxPath + 1];
  if (!FullPath(given, full) || HasWildcards(full) || !IsDirectory(full)) {
    dos::printf("%s - %s\n", messages::kInvalidPath, given);
    return 1;
  }
  char label[16];
  if (VolumeLabel(drive, label)) {
    dos::printf("Directory PATH listing for Volume %s\n", label);
  } else {
    dos::printf("Directory PATH listing\n");
  }
  int named = given[0] != '\0' && !(given[1] == ':' && given[2] == '\0');
  if (named) {
    dos::printf("%s\n", full);
  } else {
    dos::printf("%c:.\n", 'A' + drive - 1);
  }
  if (ShowTree(full, "") == 0) {
    dos::printf("No subdirectories exist\n");
  }
  return stopped;
}

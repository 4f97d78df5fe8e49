/*
 * Copies the files that match a pattern and, if asked, the directories below them. CmdXcopy sets
 * the file-wide switches, counters and patterns, ChooseTarget decides whether the target is a
 * directory or a name to copy to, and CopyTree walks the source and hands each file to CopyFileTo.
 * Any of them ends the walk by setting stopped, which the loops test before each entry and which
 * becomes the command's status. The state is static, so it must be set afresh for each run.
 */
#include <cstdio>
#include <cstring>

#include "command/interpreter.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

constexpr int kDone = 0;
constexpr int kNoFiles = 1;
constexpr int kEndedByUser = 2;
constexpr int kError = 4;
constexpr int kNameSize = 13;

int with_subdirectories;
int with_empty_directories;
int asking;
int verifying;
int files_found;
int files_copied;
int stopped;  // kDone while the walk goes on, else the status it ended with
char source_pattern[kNameSize];
char target_pattern[kNameSize];  // empty when the target is a directory
// The target directory the last file went into: the files of a directory
// follow one another, and it need not be looked at again for each.
char made_directory[kJoinSize];

// Whether a directory is the other one or lies inside it.
int IsBelow(const char* inner, const char* outer) {
  std::size_t length = std::strlen(outer);
  if (std::strncmp(inner, outer, length) != 0) {
    return 0;
  }
  // The match must end where a name ends: C:\AB is not below C:\A, but C:\A\B is. A root already
  // ends in a backslash, so everything on its drive is below it.
  return outer[length - 1] == '\\' || inner[length] == '\\' || inner[length] == '\0';
}

void CopyFileTo(const char* from, const char* name, const char* target_directory) {
  char to[kJoinSize];
  char target_name[kNameSize];
  if (target_pattern[0] != '\0') {
    ApplyPattern(target_pattern, name, target_name);
  } else {
    std::strcpy(target_name, name);
  }
  JoinPath(target_directory, target_name, to);
  if (asking) {
    char question[2 * kMaxPath + 16];
    std::snprintf(question, sizeof question, "%s (Y/N)?", from);
    int answer = AskLetter(question, "YN");
    if (answer == 0) {
      stopped = kEndedByUser;
      return;
    }
    if (answer == 'N') {
      // A refused file leaves stopped alone, so the walk goes on to the next one.
      return;
    }
  } else {
    dos::printf("%s\n", from);
  }
  if (std::strcmp(from, to) == 0) {
    dos::printf("%s\n", messages::kOntoItself);
    stopped = kError;
    return;
  }
  // The length comes first because MakeDirectories splits its path into buffers of kMaxPath.
  // Directories are made only here, for a file about to be copied, so without /E a source
  // directory that yields no copy leaves none on the target.
  if (std::strlen(to) > kMaxPath ||
      (std::strcmp(target_directory, made_directory) != 0 && !MakeDirectories(target_directory))) {
    dos::printf("%s\n", messages::kNoDirectory);
    stopped = kError;
    return;
  }
  std::strcpy(made_directory, target_directory);
  int result = CopyOneFile(from, to, verifying);
  if (result != kCopyDone) {
    ReportCopyFailure(result, from, to);
    stopped = kError;
    return;
  }
  files_copied++;
  // Looked at after the file is complete and counted, so Ctrl-C ends the walk between files.
  if (Stopped()) {
    stopped = kEndedByUser;
  }
}

void CopyTree(const char* source_directory, const char* target_directory) {
  char path[kJoinSize];
  char from[kJoinSize];
  char to[kJoinSize];
  dos::find_t found;
  // The pattern picks files only; the second search below uses "*.*", so directories are entered
  // whatever they are called. Each level keeps its own found, which lets a search go on after the
  // recursion returns.
  JoinPath(source_directory, source_pattern, path);
  for (unsigned more = dos::_dos_findfirst(path, dos::_A_NORMAL, &found); more == 0 && !stopped;
       more = dos::_dos_findnext(&found)) {
    // Counted before the question, so files all answered with N do not end as "file not found".
    files_found++;
    JoinPath(source_directory, found.name, from);
    CopyFileTo(from, found.name, target_directory);
  }
  if (!with_subdirectories) {
    return;
  }
  JoinPath(source_directory, "*.*", path);
  for (unsigned more = dos::_dos_findfirst(path, dos::_A_SUBDIR, &found); more == 0 && !stopped;
       more = dos::_dos_findnext(&found)) {
    // A search for directories brings ordinary files too; "." and ".." must be passed over or the
    // walk would never get deeper.
    if ((found.attrib & dos::_A_SUBDIR) == 0 || found.name[0] == '.') {
      continue;
    }
    JoinPath(source_directory, found.name, from);
    JoinPath(target_directory, found.name, to);
    if (std::strlen(from) > kMaxPath || std::strlen(to) > kMaxPath ||
        (with_empty_directories && !MakeDirectories(to))) {
      dos::printf("%s\n", messages::kNoDirectory);
      stopped = kError;
      return;
    }
    CopyTree(from, to);
  }
}

// Where the files go: a directory, or a file name (a pattern perhaps) in one.
// Returns 0 when the user ended the question.
int ChooseTarget(const char* given, char* directory) {
  char full[kMaxPath + 1];
  if (!FullPath(given, full)) {
    return -1;
  }
  int length = static_cast<int>(std::strlen(given));
  // FullPath drops a closing backslash, so the text as typed is looked at: "C:\NEW\" is a
  // directory without a question, even when it does not exist yet.
  int named_directory = length > 0 && (given[length - 1] == '\\' || given[length - 1] == ':');
  target_pattern[0] = '\0';
  if (named_directory || IsDirectory(full)) {
    std::strcpy(directory, full);
    return 1;
  }
  char name[kMaxPath + 1];
  SplitPath(full, directory, name);
  // A pattern or an existing file settles the matter; only a name not found on the target leads to
  // the question.
  int as_file = HasWildcards(name) || IsFile(full);
  if (!as_file) {
    dos::printf("Does %s specify a file name\n", given);
    dos::printf("or directory name on the target\n");
    int answer = AskLetter("(F = file, D = directory)?", "FD");
    if (answer == 0) {
      return 0;
    }
    as_file = answer == 'F';
  }
  if (!as_file) {
    // The whole path becomes the directory, and target_pattern stays empty so that files keep
    // their names. It is made later, when needed.
    std::strcpy(directory, full);
  } else if (IsBadName(name) && !HasWildcards(name)) {
    return -1;
  } else {
    DosName(name, target_pattern);
  }
  return 1;
}

}  // namespace

// XCOPY source [target] [/S] [/E] [/P] [/V]: files, and with /S the
// directories below (with /E the empty ones too), made on the target as needed.
int CmdXcopy(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "SEPV", 1, 2, &parsed)) {
    return kError;
  }
  CountRoomAfresh();
  // /E implies /S, since empty directories are met only by walking down.
  with_subdirectories = HasSwitch(&parsed, 'S') || HasSwitch(&parsed, 'E');
  with_empty_directories = HasSwitch(&parsed, 'E');
  asking = HasSwitch(&parsed, 'P');
  verifying = HasSwitch(&parsed, 'V');
  files_found = 0;
  files_copied = 0;
  stopped = kDone;
  // Forgets the last run's directory, which may have been removed since.
  made_directory[0] = '\0';

  const char* source = parsed.param[0];
  const char* target = parsed.count > 1 ? parsed.param[1] : ".";
  char source_directory[kMaxPath + 1];
  char name[kMaxPath + 1];
  // The drives come first because SearchParts already looks at the disk.
  if (!ReadyDrives(source, target) || !SearchParts(source, source_directory, name)) {
    return kError;
  }
  if (!IsDirectory(source_directory)) {
    dos::printf("%s\n", messages::kInvalidPath);
    return kError;
  }
  DosName(name[0] != '\0' ? name : "*.*", source_pattern);

  char target_directory[kMaxPath + 1];
  int chosen = ChooseTarget(target, target_directory);
  if (chosen < 0) {
    dos::printf("%s\n", messages::kInvalidPath);
    return kError;
  }
  if (chosen == 0) {
    return kEndedByUser;
  }
  // Copying into a directory below the source would make the walk find its own copies. The same
  // directory is let through, as a target pattern can give the copies other names; CopyFileTo
  // stops a file that would land on itself.
  if (with_subdirectories && std::strcmp(source_directory, target_directory) != 0 &&
      IsBelow(target_directory, source_directory)) {
    dos::printf("Cannot perform a cyclic copy\n");
    return kError;
  }

  dos::printf("Reading source file(s)...\n");
  // With /E the target itself is made even when no file will go into it.
  if (with_empty_directories && !MakeDirectories(target_directory)) {
    dos::printf("%s\n", messages::kNoDirectory);
    return kError;
  }
  CopyTree(source_directory, target_directory);
  if (stopped == kDone && files_found == 0) {
    dos::printf("%s - %s\n", messages::kFileNotFound, source_pattern);
  }
  // Shown after a stop as well, so the user knows how many files were completed.
  dos::printf("%9d File(s) copied\n", files_copied);
  if (stopped != kDone) {
    return stopped;
  }
  return files_found == 0 ? kNoFiles : kDone;
}

/*
 * Renames the matching files one by one within their own directory. The new name is checked before
 * the drive is touched; then each match gets its name from ApplyPattern and both paths are joined
 * to the same directory.
 */
#include <cstdio>
#include <cstring>

#include "command/interpreter.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

// REN [drive:][path]name newname: renames the files the name matches, the
// new name perhaps a pattern ("*.BAK").
int CmdRen(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "", 2, 2, &parsed)) {
    return 1;
  }
  const char* given = parsed.param[0];
  const char* new_name = parsed.param[1];
  int drive = DriveOf(given);
  if (!DriveExists(drive)) {
    dos::printf("%s\n", messages::kInvalidDrive);
    return 1;
  }
  // A backslash or colon would move the file elsewhere; 12 characters are 8 for the name, the dot
  // and 3 for the extension.
  if (std::strpbrk(new_name, "\\:") != nullptr || std::strlen(new_name) > 12) {
    dos::printf("%s\n", messages::kInvalidParameter);
    return 1;
  }
  if (!DriveReady(drive, "writing")) {
    return 1;
  }
  char full[kMaxPath + 1];
  char directory[kMaxPath + 1];
  char pattern[kMaxPath + 1];
  if (!FullPath(given, full)) {
    dos::printf("%s\n", messages::kInvalidPath);
    return 1;
  }
  SplitPath(full, directory, pattern);
  char search[kJoinSize];
  JoinPath(directory, pattern, search);
  int renamed = 0;
  int failed = 0;
  dos::find_t found;
  for (unsigned more = dos::_dos_findfirst(search, dos::_A_NORMAL, &found); more == 0;
       more = dos::_dos_findnext(&found)) {
    char name[16];
    char from[kJoinSize];
    char to[kJoinSize];
    ApplyPattern(new_name, found.name, name);
    JoinPath(directory, found.name, from);
    JoinPath(directory, name, to);
    // A failure does not stop the loop, and files already renamed stay so.
    if (IsBadName(name) || dos::rename(from, to) != 0) {
      failed = 1;
    } else {
      renamed = 1;
    }
  }
  // One failure among several successes still gives status 1.
  if (failed || !renamed) {
    dos::printf("Duplicate file name or File not found\n");
    return 1;
  }
  return 0;
}

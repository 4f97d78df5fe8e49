/*
 * Deletes the files one pattern matches: the argument is split into directory and pattern, a
 * pattern that takes everything needs a Y first, and the matches are then removed one by one as
 * the search finds them.
 */
#include "command/interpreter.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

// DEL [drive:][path]name: removes the files the name matches, asking first
// when that is every file of the directory.
int CmdDel(const char* args) {
  CommandArgs parsed;
  char directory[kMaxPath + 1];
  char pattern[kMaxPath + 1];
  if (!ParseArgs(args, "", 1, 1, &parsed) || !ReadyDrive(parsed.param[0], "writing") ||
      !SearchParts(parsed.param[0], directory, pattern)) {
    return 1;
  }
  if (!IsDirectory(directory)) {
    dos::printf("%s\n", messages::kPathNotFound);
    return 1;
  }
  if (MatchesEverything(pattern)) {
    for (;;) {
      dos::printf("Are you sure (Y/N)?");
      int answer = ReadAnswer();
      // N is a choice and ends with status 0, an answer of 0 ends with 1; anything else but Y asks
      // again.
      if (answer == 'N' || answer == 0) {
        return answer == 'N' ? 0 : 1;
      }
      if (answer == 'Y') {
        break;
      }
    }
  }
  char search[kJoinSize];
  JoinPath(directory, pattern, search);
  int found_any = 0;
  int status = 0;
  dos::find_t found;
  for (unsigned more = dos::_dos_findfirst(search, dos::_A_NORMAL, &found); more == 0;
       more = dos::_dos_findnext(&found)) {
    found_any = 1;
    char path[kJoinSize];
    JoinPath(directory, found.name, path);
    // A failed removal doesn't end the loop, so status 1 can come back with other files already
    // gone.
    if (dos::remove(path) != 0) {
      dos::printf("Access denied - %s\n", found.name);
      status = 1;
    }
  }
  if (!found_any) {
    dos::printf("%s\n", messages::kFileNotFound);
    return 1;
  }
  return status;
}

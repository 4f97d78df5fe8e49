/*
 * Shows or changes a drive's current directory, once ReadyDrive has returned a drive number other
 * than 0.
 */
#include "command/interpreter.h"
#include "command/support.h"
#include "platform/dos.h"

// CD [drive:][path]: changes a drive's current directory, or shows it.
int CmdCd(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "", 0, 1, &parsed)) {
    return 1;
  }
  const char* given = parsed.count > 0 ? parsed.param[0] : "";
  int drive = ReadyDrive(given, "reading");
  if (drive == 0) {
    return 1;
  }
  // A bare "B:" names no directory, so that drive's current one is shown; "B:\" goes on to chdir.
  if (given[0] == '\0' || (given[1] == ':' && given[2] == '\0')) {
    char current[kMaxPath + 1];
    dos::_getdcwd(drive, current, kMaxPath);
    dos::printf("%s\n", current);
    return 0;
  }
  if (HasWildcards(given) || dos::chdir(given) != 0) {
    dos::printf("Invalid directory\n");
    return 1;
  }
  return 0;
}

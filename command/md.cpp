#include "command/interpreter.h"
#include "command/support.h"
#include "platform/dos.h"

// MD [drive:]path: makes a directory.
int CmdMd(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "", 1, &parsed)) {
    return 1;
  }
  if (parsed.count == 0) {
    dos::printf("Required parameter missing\n");
    return 1;
  }
  const char* given = parsed.param[0];
  int drive = DriveOf(given);
  if (!DriveExists(drive)) {
    dos::printf("Invalid drive specification\n");
    return 1;
  }
  if (!DriveReady(drive, "writing")) {
    return 1;
  }
  if (HasWildcards(given) || dos::mkdir(given) != 0) {
    dos::printf("Unable to create directory\n");
    return 1;
  }
  return 0;
}

/*
 * Checks that the parameter is a bare drive or absent, then that the drive is ready, before
 * showing its label.
 */
#include "command/interpreter.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

// VOL [drive:]: the drive's volume label.
int CmdVol(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "", 0, 1, &parsed)) {
    return 1;
  }
  const char* given = parsed.count > 0 ? parsed.param[0] : "";
  int drive = DriveOf(given);
  // Only the form "C:" passes; "C:\" or a name is refused.
  if ((given[0] != '\0' && (given[1] != ':' || given[2] != '\0')) || !DriveExists(drive)) {
    dos::printf("%s\n", messages::kInvalidDrive);
    return 1;
  }
  if (!DriveReady(drive, "reading")) {
    return 1;
  }
  dos::printf("\n");
  ShowVolume(drive);
  return 0;
}

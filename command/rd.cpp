/*
 * Removes one directory once the arguments and drive pass their checks.
 */
#include "command/interpreter.h"
#include "command/support.h"
#include "platform/dos.h"

// RD [drive:]path: removes an empty directory.
int CmdRd(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "", 1, 1, &parsed) || !ReadyDrive(parsed.param[0], "writing")) {
    return 1;
  }
  const char* given = parsed.param[0];
  // Wildcards and a failed rmdir share one message, which names the likely causes.
  if (HasWildcards(given) || dos::rmdir(given) != 0) {
    dos::printf("Invalid path, not directory,\nor directory not empty\n");
    return 1;
  }
  return 0;
}

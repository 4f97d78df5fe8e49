/*
 * Makes one directory once the arguments and drive pass their checks.
 */
#include "command/interpreter.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

// MD [drive:]path: makes a directory.
int CmdMd(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "", 1, 1, &parsed) || !ReadyDrive(parsed.param[0], "writing")) {
    return 1;
  }
  const char* given = parsed.param[0];
  // Wildcards are refused first, so mkdir is not tried with them.
  if (HasWildcards(given) || dos::mkdir(given) != 0) {
    dos::printf("%s\n", messages::kNoDirectory);
    return 1;
  }
  return 0;
}

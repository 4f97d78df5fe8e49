#include "command/interpreter.h"
#include "command/support.h"
#include "platform/dos.h"

// VER: the version of DOS this interpreter answers as.
int CmdVer(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "", 0, 0, &parsed)) {
    return 1;
  }
  dos::printf("\nDOS Version 3.30\n");
  return 0;
}

/*
 * Ends nothing itself: EXIT raises a flag and returns 0.
 */
#include "command/interpreter.h"

int exit_requested = 0;

int CmdExit(const char*) {
  exit_requested = 1;
  return 0;
}

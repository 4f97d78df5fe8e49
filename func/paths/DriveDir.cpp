/*
 * Cuts an entry at fixed positions: characters 1 and 2 are the drive, and the directory starts at
 * 4, past the backslash, for at most width characters.
 */
#include <string.h>

#include "func/paths/paths.h"
#include "func/strings/strings.h"

void DriveDir(const char* entry, char* drive, char* dir, short width) {
  short len, last, term;

  StrBlank(drive, 1, 2);
  StrBlank(dir, 1, width);
  len = strlen(entry);
  if (len < 2 || entry[1] != ':') return;
  StrCopy(drive, entry, 1, 2, 1);
  /* never more than the output's width */
  last = len;
  if (last > width + 3) last = width + 3;
  StrCopy(dir, entry, 4, last, 1);
  StrTerm(dir, width, &term);
}

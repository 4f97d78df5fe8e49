/*
 * Scans backward for the last backslash: C:\DOS\A.TXT gives C:\DOS and A.TXT, while C:\A.TXT gives
 * C: and A.TXT.
 */
#include <string.h>

#include "func/paths/paths.h"

void PathFile(const char* full, char* dir, char* name) {
  short i;

  dir[0] = 0;
  name[0] = 0;
  for (i = strlen(full) - 1; i >= 0; i--) {
    if (full[i] == '\\') {
      memcpy(dir, full, i);
      dir[i] = 0;
      strcpy(name, full + i + 1);
      return;
    }
  }
}

/*
 * Joins the three fields: C:, DOS and X.TXT give C:\DOS\X.TXT, and an empty directory gives
 * C:\X.TXT.
 */
#include "func/exec/exec.h"

void LinePath(char* line, short width, const char* drive_spec, const char* dir, const char* name) {
  LineAdd(line, width, drive_spec);
  LineAdd(line, width, "\\");
  LineAdd(line, width, dir);
  LinePart(line, width, name);
}

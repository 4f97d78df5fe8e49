/*
 * Blanks lchr columns, held to 0 through 129, before writing the path, so that a longer earlier
 * path leaves nothing behind in that width.
 */
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/graph.h"

void CurDirPrint(const char* path, short row, short col) {
  char blanks[130];
  short width = lchr;
  if (width < 0) width = 0;
  if (width > 129) width = 129;
  StrBlank(blanks, 1, width);
  gfx::_settextposition(row, col);
  writString(blanks, bclr, page);
  gfx::_settextposition(row, col);
  writString(path, htclr, page);
}

/*
 * Shows the waiting message while Reset_Drive scans the tree; the caller clears the row
 * afterwards.
 */
#include <cstring>

#include "func/screen/screen.h"
#include "func/state.h"
#include "func/tree/tree.h"
#include "platform/graph.h"

void ResetEnv(short /*drive_index*/, short row) {
  static const char message[] = "Now Updating New Directory Information . . .";
  gfx::_settextposition(row, 19);
  WrtStrVarLen(message, htclr, page, static_cast<short>(std::strlen(message)));
}

/*
 * Writes a message with a border around it, borrowing lchr for the output length and putting the
 * old value back.
 */
#include <cstring>

#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/graph.h"

void InpMes(short row, short col, const char* message) {
  const short len = static_cast<short>(std::strlen(message));
  const short lchr_keep = lchr;
  lchr = len + 4;
  // A 40-character message is centred from column (80 - 40) / 2 + 1 = 21.
  if (col == 0) col = (80 - len) / 2 + 1;
  CalcXY(row, col, message);
  gfx::_settextposition(row, col);
  WrtStrVarLen(message, htclr, page, lchr);
  gfx::_setcolor(hwin);
  gfx::_rectangle(gfx::_GBORDER, x1_xy, y1_xy, x2_xy, y2_xy);
  gfx::_setviewport(0, 0, static_cast<short>(c_p_factor * 639),
                    static_cast<short>(r_p_factor * 479));
  lchr = lchr_keep;
}

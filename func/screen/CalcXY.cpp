/*
 * Works out the pixel box around a text at a row and column and leaves it in shared variables,
 * where ClrArea and InpMes pick it up.
 */
#include <cstring>

#include "func/screen/screen.h"
#include "func/state.h"

void CalcXY(short row, short col, const char* s) {
  const short len = static_cast<short>(std::strlen(s));
  x1_xy = static_cast<short>((col - 1) * c_p * c_p_factor - 2);
  y1_xy = static_cast<short>((row - 1) * r_factor * r_p);
  x2_xy = static_cast<short>(x1_xy + len * o_width * c_p_factor + 2);
  y2_xy = static_cast<short>(y1_xy + r_p * r_factor - 2);
}

/*
 * Paints the box of figures from the program-wide variables, which must be filled before the call.
 * Each number is turned into text in inkey, so that buffer is overwritten.
 */
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "tally/tally.h"

namespace {

void ShowAt(short row, short col, const char* text, short colour) {
  gfx::_settextposition(row, col);
  writString(text, colour, page);
}

void ShowCount(short row, short col, std::uint32_t count, short colour) {
  dos::ultoa(count, inkey, 10);
  ShowAt(row, col, inkey, colour);
}

}  // namespace

void TallyShow(const char* desc) {
  SetArea(18, 245, 621, 443, bclr);
  ShowAt(18, 26, desc, htclr);
  ShowAt(20, 26, "From Drive Bytes:", htclr);
  ShowCount(20, 48, from_copy_bytes, tclr);
  ShowAt(23, 26, "Total Bytes On Disk :", htclr);
  ShowCount(23, 48, t_bytes, tclr);
  ShowAt(24, 26, "Available Bytes :", htclr);
  ShowCount(24, 48, a_bytes, tclr);
  ShowAt(25, 26, "To Drive Bytes:", htclr);
  ShowCount(25, 48, to_copy_bytes, tclr);
  ShowAt(26, 26, "Diskettes Required Is :", hwin);
  // Column 51 and not 48: this label has 23 characters and fills columns 26 to 48.
  ShowCount(26, 51, number_of_diskettes, htclr);
  InpMes(27, 26, "Any Key To Continue . . .");
}

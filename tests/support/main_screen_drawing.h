// Draws a screen laid out as KVMENU's main screen, through the BIOS and the
// graphics library, for the terminal tests and benchmarks.
#pragma once

#include "platform/dos.h"
#include "platform/graph.h"
#include "tests/support/bios_call.h"

namespace ptytest {

// Moves the BIOS cursor to text position (row, column), both from 1.
inline void moveCursor(int row, int column) {
  testsupport::bios(0x02, 0, 0, 0, static_cast<unsigned short>((row - 1) << 8 | (column - 1)));
}

inline void writeAt(int row, int column, const char* text, int colour) {
  for (int i = 0; text[i] != '\0'; ++i) {
    moveCursor(row, column + i);
    testsupport::bios(0x09, static_cast<unsigned char>(text[i]),
                      static_cast<unsigned short>(colour), 1, 0);
  }
}

inline void drawMainScreen() {
  gfx::_setvideomode(gfx::_VRES16COLOR);
  gfx::_setbkcolor(0);
  gfx::_clearscreen(gfx::_GCLEARSCREEN);
  gfx::_setcolor(7);
  gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 639, 479);
  gfx::_setcolor(0);
  gfx::_rectangle(gfx::_GFILLINTERIOR, 10, 10, 629, 469);
  gfx::_setcolor(11);
  gfx::_rectangle(gfx::_GBORDER, 15, 15, 624, 222);
  gfx::_rectangle(gfx::_GBORDER, 15, 242, 624, 446);
  writeAt(3, 34, "Vandrel", 15);
  writeAt(3, 68, "Function", 11);
  const char* functions[] = {"0=Backup",   "1=Restore", "2=Copy",   "3=Xcopy",  "4=File Dir",
                             "5=DiskCopy", "6=Erase",   "7=Create", "8=Resize", "9=Tree"};
  for (int i = 0; i < 10; ++i) writeAt(4 + i, 68, functions[i], 14);
  writeAt(5, 4, "From Drive Designation:", 10);
  writeAt(6, 4, "From Directory Name:", 10);
  writeAt(7, 4, "From File Name:", 14);
  writeAt(15, 3, "Current Directory:", 15);
}

}  // namespace ptytest

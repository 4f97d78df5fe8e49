/*
 * Paints the main screen from back to front: background, border, panel, two frames and then the
 * fixed labels. The order matters because each filled rectangle covers what was drawn under it.
 */
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/graph.h"

namespace {

struct Label {
  short row;
  short col;
  // A pointer, so the table follows the colour variable's value at the time of drawing, not at
  // start-up.
  const short* colour;
  const char* text;
};

const Label kLabels[] = {
    {3, 34, &htclr, "Vandrel"},
    {3, 68, &hwin, "Function"},
    {4, 68, &tclr, "0=Backup"},
    {5, 4, &alt_tclr, "From Drive Designation:"},
    {5, 68, &tclr, "1=Restore"},
    {6, 4, &alt_tclr, "From Directory Name:"},
    {6, 68, &tclr, "2=Copy"},
    {7, 4, &tclr, "From File Name:"},
    {7, 68, &tclr, "3=Xcopy"},
    {8, 4, &alt_tclr, "To Drive Designation:"},
    {8, 68, &tclr, "4=File Dir"},
    {9, 4, &alt_tclr, "To Directory Name:"},
    {9, 68, &tclr, "5=DiskCopy"},
    {10, 4, &tclr, "To File Name:"},
    {10, 68, &tclr, "6=Erase"},
    {11, 68, &tclr, "7=Create"},
    {12, 68, &tclr, "8=Resize"},
    {13, 68, &tclr, "9=Tree"},
    {15, 3, &htclr, "Current Directory:"},
    {15, 68, &htclr, "Found:"},
};

// Palette colour (65536 blue + 256 green + red) of the background for bclr 0 to 8.
const long kBackground[] = {0x000000, 0x2A0000, 0x002A00, 0x2A2A00, 0x00002A,
                            0x2A002A, 0x00152A, 0x2A2A2A, 0x151515};

}  // namespace

void Set_Help_Screen() {
  // An index outside 0 to 8 falls back to black instead of reading outside the table.
  gfx::_setbkcolor(bclr >= 0 && bclr <= 8 ? kBackground[bclr] : 0);
  gfx::_clearscreen(gfx::_GCLEARSCREEN);

  gfx::_setcolor(border_clr);
  gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 639, 479);
  gfx::_setcolor(bclr);
  // Leaves a 10-pixel band of the border colour visible on every side.
  gfx::_rectangle(gfx::_GFILLINTERIOR, 10, 10, 629, 469);

  gfx::_setcolor(hwin);
  gfx::_rectangle(gfx::_GBORDER, 15, 15, 624, 222);
  // With 16-pixel rows, text row 15 covers y 224 to 239 and so sits between the two frames.
  gfx::_rectangle(gfx::_GBORDER, 15, 242, 624, 446);

  for (const Label& label : kLabels) {
    // writString starts at the cursor, so the position has to be set first.
    gfx::_settextposition(label.row, label.col);
    writString(label.text, *label.colour, page);
  }
}

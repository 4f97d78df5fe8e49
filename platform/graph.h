// The compiler's graphics library over the machine's video memory.
#pragma once

namespace gfx {

// No mode number of its own: _setvideomode replaces it with the mode given to
// startGraphicsLibrary.
constexpr short _DEFAULTMODE = -1;
constexpr short _TEXTBW80 = 2;
constexpr short _TEXTC80 = 3;
constexpr short _MRES4COLOR = 4;
constexpr short _MRES16COLOR = 13;
constexpr short _HRES16COLOR = 14;
constexpr short _ERESCOLOR = 16;
constexpr short _VRES16COLOR = 18;
constexpr short _MRES256COLOR = 19;

constexpr short _GCLEARSCREEN = 0;
// _clearscreen treats this and _GWINDOW alike: both clear the viewport in a graphics mode.
constexpr short _GVIEWPORT = 1;
constexpr short _GWINDOW = 2;

constexpr short _GBORDER = 2;
constexpr short _GFILLINTERIOR = 3;

constexpr short _GCURSOROFF = 0;
constexpr short _GCURSORON = 1;

// A text position, counted from 1 in both directions.
struct rccoord {
  short row;
  short col;
};

short _setvideomode(short mode);
long _remappalette(short index, long color);
long _setbkcolor(long color);
// Returns the previous colour, or -1 with nothing changed when the colour is outside 0 to 15.
short _setcolor(short color);
short _getcolor();
void _setviewport(short x1, short y1, short x2, short y2);
void _clearscreen(short area);
// Returns 1 when some part fell inside the viewport, otherwise 0, as in a text mode or for an
// unknown control.
short _rectangle(short control, short x1, short y1, short x2, short y2);
rccoord _settextposition(short row, short col);
rccoord _gettextposition();
short _settextcolor(short index);
short _gettextcursor();
short _settextcursor(short attr);
short _displaycursor(short toggle);

}  // namespace gfx

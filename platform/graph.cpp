// The compiler's graphics library. Its drawing state (colours, viewport) was
// linked into each program, so it is per process; what it draws on is the
// machine's shared video memory.
#include "platform/graph.h"

#include <algorithm>

#include "platform/core/machine.h"
#include "platform/video/screen.h"
#include "platform/video/video_changes.h"

namespace gfx {

namespace {

using kv::PixelRect;
using kv::TextViewEffect;

// clip is in screen pixels and already cut to the screen. The origin is the viewport's corner
// before that cut, so it may lie off the screen.
struct Library {
  int modeAtStart = kv::kTextModeColour;
  short colour = 15;
  short textColour = 15;
  PixelRect clip = kv::kWholeScreen;
  int originX = 0;
  int originY = 0;
};

Library& library() {
  static Library state;
  return state;
}

// Leaves modeAtStart alone, so _DEFAULTMODE still leads back to the first mode after later mode
// changes.
void resetDrawing() {
  Library& state = library();
  state.colour = 15;
  state.textColour = 15;
  state.clip = kv::kWholeScreen;
  state.originX = 0;
  state.originY = 0;
}

// Shared by all processes: take the machine lock before reading or writing through it. The Library
// state is the process's own and needs no such lock.
kv::VideoMemory& video() { return kv::machine().video; }

PixelRect ordered(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Fills the part of the rectangle inside the viewport; true if any pixel changed.
bool fillClipped(const PixelRect& area, TextViewEffect effect) {
  PixelRect visible = kv::intersect(area, library().clip);
  if (visible.empty()) {
    return false;
  }
  kv::fillPixels(video(), visible, static_cast<std::uint8_t>(library().colour), effect);
  return true;
}

}  // namespace

// Returns the new mode's number of text rows, or 0 when setMode refuses the mode; colours and
// viewport then stay as they were.
short _setvideomode(short mode) {
  int target = mode == _DEFAULTMODE ? library().modeAtStart : mode;
  kv::Machine::Lock lock(kv::Machine::instance());
  if (!kv::setMode(video(), target)) {
    return 0;
  }
  resetDrawing();
  return static_cast<short>(kv::textRows(target));
}

// Returns the entry's previous value, or -1 for an index outside 0 to 15.
long _remappalette(short index, long color) {
  if (index < 0 || index > 15) {
    return -1;
  }
  kv::Machine::Lock lock(kv::Machine::instance());
  long previous = video().palette[index];
  // The mask keeps the low six bits of each of three bytes: 0x40 in a byte becomes 0, 0xFF becomes
  // 0x3F.
  video().palette[index] = static_cast<std::uint32_t>(color) & 0x3F3F3F;  // 6-bit intensities
  kv::markScreenChanged(video());
  return previous;
}

long _setbkcolor(long color) { return _remappalette(0, color); }

short _setcolor(short color) {
  if (color < 0 || color > 15) {
    return -1;
  }
  short previous = library().colour;
  library().colour = color;
  return previous;
}

short _getcolor() { return library().colour; }

// The corners may come in either order. The origin is the upper left corner as given: a viewport
// from -10,5 keeps -10 as originX, so shapes drawn in it stay in place while clip cuts off what is
// outside the screen.
void _setviewport(short x1, short y1, short x2, short y2) {
  PixelRect area = ordered(x1, y1, x2, y2);
  Library& state = library();
  state.clip = kv::intersect(area, kv::kWholeScreen);
  state.originX = area.left;
  state.originY = area.top;
}

// In a text mode the whole screen is cleared whatever the area asked for. In a graphics mode each
// value but _GCLEARSCREEN clears the viewport, with colour 0 and not the current colour.
void _clearscreen(short area) {
  kv::Machine::Lock lock(kv::Machine::instance());
  if (area == _GCLEARSCREEN || kv::isTextMode(video().mode)) {
    kv::clearWholeScreen(video());
    return;
  }
  PixelRect visible = library().clip;
  if (!visible.empty()) {
    kv::fillPixels(video(), visible, 0, TextViewEffect::wearsAway);
  }
}

short _rectangle(short control, short x1, short y1, short x2, short y2) {
  if (control != _GBORDER && control != _GFILLINTERIOR) {
    return 0;
  }
  kv::Machine::Lock lock(kv::Machine::instance());
  if (kv::isTextMode(video().mode)) {
    return 0;
  }
  const Library& state = library();
  // The sums are made in int, so the origin cannot overflow a short. With the origin at 100,50 a
  // rectangle 0,0 to 10,10 becomes 100,50 to 110,60.
  PixelRect box =
      ordered(x1 + state.originX, y1 + state.originY, x2 + state.originX, y2 + state.originY);
  if (control == _GFILLINTERIOR) {
    return fillClipped(box, TextViewEffect::wearsAway) ? 1 : 0;
  }
  // Four one-pixel lines: they leave the characters they cross in the text view.
  bool drawn = fillClipped({box.left, box.top, box.right, box.top}, TextViewEffect::leaves);
  // |= evaluates its right side even when drawn is already true, so each side is tried. Each is
  // clipped on its own: a box partly outside the viewport shows just the sides, or parts of sides,
  // that lie inside.
  drawn |= fillClipped({box.left, box.bottom, box.right, box.bottom}, TextViewEffect::leaves);
  drawn |= fillClipped({box.left, box.top, box.left, box.bottom}, TextViewEffect::leaves);
  drawn |= fillClipped({box.right, box.top, box.right, box.bottom}, TextViewEffect::leaves);
  return drawn ? 1 : 0;
}

// The cursor is stored from 0 and reported from 1, for the active page.
rccoord _gettextposition() {
  kv::Machine::Lock lock(kv::Machine::instance());
  const kv::CursorPosition& cursor = video().cursor[video().activePage];
  return {static_cast<short>(cursor.row + 1), static_cast<short>(cursor.column + 1)};
}

rccoord _settextposition(short row, short col) {
  kv::Machine::Lock lock(kv::Machine::instance());
  // _gettextposition takes the machine lock again while it is held here, so the lock has to allow
  // nesting in one thread.
  rccoord previous = _gettextposition();
  kv::VideoMemory& memory = video();
  kv::CursorPosition& cursor = memory.cursor[memory.activePage];
  // Positions out of range go to the nearest edge: row 0 is stored as 0, and row 99 in a mode of
  // 25 rows as 24.
  cursor.row = static_cast<std::uint8_t>(std::clamp<int>(row, 1, kv::textRows(memory.mode)) - 1);
  cursor.column = static_cast<std::uint8_t>(std::clamp<int>(col, 1, kv::kGridColumns) - 1);
  ++memory.generation;
  return previous;
}

short _settextcolor(short index) {
  short previous = library().textColour;
  library().textColour = index;
  kv::Machine::Lock lock(kv::Machine::instance());
  // textColour keeps the index as given, so the next call returns it whole; the cursor takes the
  // low four bits, 17 giving 1.
  video().cursorColour = static_cast<std::uint8_t>(index & 15);
  ++video().generation;
  return previous;
}

short _gettextcursor() {
  kv::Machine::Lock lock(kv::Machine::instance());
  return static_cast<short>(video().cursorShape);
}

short _settextcursor(short attr) {
  kv::Machine::Lock lock(kv::Machine::instance());
  short previous = static_cast<short>(video().cursorShape);
  kv::setCursorShape(video(), static_cast<std::uint16_t>(attr));
  return previous;
}

short _displaycursor(short toggle) {
  kv::Machine::Lock lock(kv::Machine::instance());
  short previous = video().cursorVisible ? _GCURSORON : _GCURSOROFF;
  video().cursorVisible = toggle != _GCURSOROFF;
  // The generation is what the input side's poll pacing reads to learn of the screen's changes.
  ++video().generation;
  return previous;
}

}  // namespace gfx

namespace kv {

// Sets the mode that _DEFAULTMODE stands for, so it belongs before the program's first call of
// _setvideomode.
void startGraphicsLibrary(int modeAtStart) {
  gfx::library().modeAtStart = modeAtStart;
  gfx::resetDrawing();
}

}  // namespace kv

/*
 * Works out which screen row a smaller terminal shows first; no state is kept, so each call takes
 * the old top and returns a clamped new one.
 */
#include "platform/terminal/screen_window.h"

#include <algorithm>

namespace kv {

namespace {

int clampTop(int top, int windowRows, int screenRows) {
  // The inner max keeps the range valid when the window is taller than the screen: top is then 0.
  return std::clamp(top, 0, std::max(screenRows - windowRows, 0));
}

// The least move of the window that shows rows first to last (they fit).
int show(int top, int windowRows, int first, int last) {
  if (last >= top + windowRows) top = last - windowRows + 1;
  if (first < top) top = first;
  return top;
}

}  // namespace

int followFocus(int top, int windowRows, int screenRows, const Focus& focus) {
  top = clampTop(top, windowRows, screenRows);
  if (focus.firstChanged >= 0) {
    const bool fits = focus.lastChanged - focus.firstChanged < windowRows;
    top = show(top, windowRows, fits ? focus.firstChanged : focus.lastChanged, focus.lastChanged);
  }
  // Done last, so the cursor's row wins over the changed rows.
  if (focus.cursorRow >= 0) {
    top = show(top, windowRows, focus.cursorRow, focus.cursorRow);
  }
  return clampTop(top, windowRows, screenRows);
}

int scrolledTop(int top, int steps, int windowRows, int screenRows) {
  return clampTop(top + steps * kWheelRows, windowRows, screenRows);
}

}  // namespace kv

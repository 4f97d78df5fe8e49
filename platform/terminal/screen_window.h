// A terminal with fewer rows than the screen shows a window of it, as many
// rows as it has, that follows what the user is working on.
#pragma once

#include "platform/terminal/terminal_state.h"
#include "platform/video/video_changes.h"

namespace kv {

// The fewest rows a terminal may have to show the screen through a window.
constexpr int kFewestWindowRows = 20;
// Rows one step of the mouse wheel moves the window by.
constexpr int kWheelRows = 3;

// What the user works on, as the last changes tell it.
struct Focus {
  int firstChanged = -1;  // the screen rows that changed since the last present (-1: none)
  int lastChanged = -1;
  int cursorRow = -1;  // the text cursor's row when it moved, appeared or was written at
};

// The first screen row a window of windowRows rows over a screen of
// screenRows rows shows: the one it showed (top), moved as little as it
// takes to show the changed rows (when they fit, else the last of them:
// questions come at the foot of the screen) and then the cursor's row.
int followFocus(int top, int windowRows, int screenRows, const Focus& focus);

// The first row the window shows after wheel steps (negative: up) from top.
int scrolledTop(int top, int steps, int windowRows, int screenRows);

}  // namespace kv

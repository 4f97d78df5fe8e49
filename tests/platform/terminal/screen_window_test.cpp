/*
 * Checks which row comes first when a window shows fewer rows than the screen has, as it follows
 * the changed rows and the cursor or is scrolled by the wheel.
 */
#include "platform/terminal/screen_window.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

struct FocusCase {
  const char* name;
  int top;
  Focus focus;
  int expected;  // the top a 24-row window over 30 rows shows
};

TEST(ScreenWindow, MovesAsLittleAsItTakesToShowTheFocus) {
  // The last possible top is 30 - 24 = 6. Bringing row 26 into view takes 26 - 24 + 1 = 3. Where
  // changes and cursor cannot both fit, the cursor wins.
  const FocusCase cases[] = {
      {"nothing changed", 3, {}, 3},
      {"a change in view", 0, {5, 6, -1}, 0},
      {"a highlight below", 0, {25, 26, -1}, 3},
      {"a question on row 29", 2, {28, 28, -1}, 5},
      {"a list and its question", 0, {14, 28, -1}, 5},
      {"a change above", 6, {2, 2, -1}, 2},
      {"too tall: its foot", 0, {0, 29, -1}, 6},
      {"too tall, then the cursor", 0, {0, 29, 2}, 2},
      {"the cursor before the changes", 5, {11, 28, 4}, 4},
      {"the cursor alone", 0, {-1, -1, 27}, 4},
      {"a top the screen has not", 20, {}, 6},
  };
  for (const FocusCase& c : cases) {
    EXPECT_EQ(followFocus(c.top, 24, 30, c.focus), c.expected) << c.name;
  }
  EXPECT_EQ(followFocus(0, 30, 30, {0, 29, 29}), 0) << "a window as tall as the screen";
  EXPECT_EQ(followFocus(0, 24, 25, {-1, -1, 24}), 1) << "the text modes' 25 rows";
}

TEST(ScreenWindow, WheelScrollsWithinTheScreen) {
  // One notch is three rows, held between 0 and the screen's rows less the window's.
  EXPECT_EQ(scrolledTop(0, 1, 24, 30), 3);
  EXPECT_EQ(scrolledTop(3, 1, 24, 30), 6);
  EXPECT_EQ(scrolledTop(6, 1, 24, 30), 6);
  EXPECT_EQ(scrolledTop(2, -1, 24, 30), 0);
  EXPECT_EQ(scrolledTop(0, 1, 30, 30), 0);
}

}  // namespace
}  // namespace kv

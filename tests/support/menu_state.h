// The environment and program state a test machine starts with: the key
// script, the mouse driver present or not, and mode 18 with KVMENU's
// standard screen state, as the menu sets them up before its first screen.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/graph.h"

namespace testsupport {

// keys nullptr leaves the machine without a key script.
inline void MachineEnvironment(const char* keys, bool mouse_driver) {
  if (keys != nullptr) {
    setenv("KV_KEYS", keys, 1);
  } else {
    unsetenv("KV_KEYS");
  }
  unsetenv("KV_KEYS_FILE");
  unsetenv("KV_SCREEN_DUMP");
  if (mouse_driver) {
    unsetenv("KV_MOUSE");
  } else {
    setenv("KV_MOUSE", "0", 1);
  }
}

// mouse_answer is the user's answer to using the mouse, 'Y' or 'N'.
inline void MenuScreenState(char mouse_answer) {
  ASSERT_NE(gfx::_setvideomode(gfx::_VRES16COLOR), 0);
  SetFactors();
  page = 0;
  lchr = lchr_sv = 46;
  blkchr = ' ';
  tclr = 14;
  htclr = 15;
  bclr = 0;
  hwin = 11;
  alt_tclr = 10;
  border_clr = 7;
  mos_sup = 'Y';
  mosyn[0] = mouse_answer;
  mosyn[1] = '\0';
}

}  // namespace testsupport

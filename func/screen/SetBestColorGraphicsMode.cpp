/*
 * Tries the modes in table order and keeps the first one that _setvideomode accepts; 0 means that
 * none was.
 */
#include "func/screen/screen.h"
#include "platform/graph.h"

short SetBestColorGraphicsMode() {
  static const short modes[] = {gfx::_VRES16COLOR,  gfx::_ERESCOLOR,   gfx::_HRES16COLOR,
                                gfx::_MRES256COLOR, gfx::_MRES16COLOR, gfx::_MRES4COLOR};
  for (short mode : modes) {
    if (gfx::_setvideomode(mode) != 0) return mode;
  }
  return 0;
}

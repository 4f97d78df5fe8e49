/*
 * Reads a 512-byte configuration file, sets the video mode it names and loads 16 palette colours
 * from it. When neither file opens, it returns 0 and leaves the mode alone; a failed or short read
 * ends the program.
 */
#include <cstdlib>

#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"
#include "platform/graph.h"

short GetVideoMode() {
  int fh;
  if (dos::_dos_open("kvcfig.cfg", dos::O_RDONLY, &fh) != 0 &&
      dos::_dos_open("kvmcfig.cfg", dos::O_RDONLY, &fh) != 0) {
    return 0;
  }
  char cfg[512];
  unsigned got = 0;
  const unsigned failed = dos::_dos_read(fh, cfg, sizeof cfg, &got);
  dos::_dos_close(fh);
  if (failed != 0) {
    dos::perror("Read Error kvcfig.cfg");
    dos::exit(0);
  }
  // A short file is no failure of the system: no error text of its own.
  if (got < sizeof cfg) {
    dos::puts("Read Error kvcfig.cfg");
    dos::exit(0);
  }

  char wrk[10];
  for (short i = 0; i < 16; i++) {
    // Colours are 8-character fields from position 15: colour 0 is 15 to 22, colour 1 is 23 to 30.
    StrCopy(wrk, cfg, 15 + 8 * i, 22 + 8 * i, 1);
    nc[i] = static_cast<std::int32_t>(std::atol(wrk));
  }
  StrCopy(wrk, cfg, 13, 14, 1);
  const short mode = static_cast<short>(std::atoi(wrk));

  const short result = gfx::_setvideomode(mode);
  for (short i = 0; i < 16; i++) {
    gfx::_remappalette(i, 0);
    gfx::_remappalette(i, nc[i]);
  }
  return result;
}

// Runs the real kvtally headless with its four arguments on temporary drives
// and a key script; the screens it dumped are read with session::ReadScreen.
#pragma once

#include <string>
#include <vector>

#include "tests/support/session.h"

namespace tallytest {

struct TallyRun {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string dump_dir;
  session::Screen screen;  // the screen at the first {DUMP}
};

// drives: KV_DRIVES; keys: the script, which should {DUMP} while it waits.
TallyRun RunTally(const std::vector<std::string>& args, const std::string& drives,
                  const std::string& keys, const session::TempTree& scratch, bool mouse = true);

}  // namespace tallytest

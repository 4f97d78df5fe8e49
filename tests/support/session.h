// Runs the real kvmenu headless on temporary drives, driven by a key script,
// and reads back the screens it dumped.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

namespace session {

using TempTree = kvtest::TempTree;

struct RunResult {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string stderr_text;
  std::string dump_dir;
};

struct Options {
  std::string keys;
  std::string drive_c;  // host directory of C:, where the program starts
  bool mouse = true;
  bool share_machine = false;              // run on this process's machine (KV_MACHINE)
  std::map<std::string, std::string> env;  // more variables
  std::string program;                     // another kvmenu than KV_BIN_DIR's
};

// Runs KV_BIN_DIR/kvmenu (or options.program) to its end (killed after 60 seconds, with every
// program it started).
RunResult RunKvmenu(const Options& options, const TempTree& scratch);

// A text dump: 30 (or 25) lines of 80 cells.
struct Screen {
  std::vector<std::string> text;                        // UTF-8 per line
  std::vector<std::string> colour;                      // one character per cell
  std::string Text(int row, int col, int count) const;  // ASCII cells only
  std::string Colours(int row, int col, int count) const;
  bool Blank() const;
};
Screen ReadScreen(const std::string& dump_dir, const std::string& name);

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  unsigned Pixel(int x, int y) const;  // 0xRRGGBB
};
Picture ReadPicture(const std::string& dump_dir, const std::string& name);

}  // namespace session

// The file search with sub-directories against find(1) over the same host
// tree: 191 directories (10 top-level, 18 beneath each) holding 5,000 files.
// Reported as medians in milliseconds and as a ratio; "cold" runs forget the
// machine's cached directory listings first.
#include "platform/dos.h"
// After the run-time header, whose members the host's macros would rename.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "func/list/list.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/tree/tree.h"
#include "platform/core/machine.h"
#include "platform/dosfs/host_path_resolver.h"
#include "platform/graph.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 21;
constexpr int kFiles = 5000;

void MakeTree(const std::string& root) {
  std::vector<std::string> dirs = {root};
  for (int i = 0; i < 10; i++) {
    const std::string top = root + "/T" + std::to_string(i);
    dirs.push_back(top);
    for (int j = 0; j < 18; j++) dirs.push_back(top + "/M" + std::to_string(j));
  }
  for (const std::string& d : dirs) fs::create_directories(d);
  for (int f = 0; f < kFiles; f++) {
    std::ofstream(dirs[f % dirs.size()] + "/F" + std::to_string(f) + ".DAT") << "data";
  }
}

void Search() {
  std::strcpy(dir_path, "C:\\");
  type_switch = 0;
  dir_bytes = 0;
  FuncFile("*.*");
}

}  // namespace

int main() {
  char pattern[] = "/tmp/kvsearchbench.XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  MakeTree(root);

  kv::Machine::resetForTesting();
  ::setenv("KV_DRIVES", ("C=" + root).c_str(), 1);
  ::unsetenv("KV_KEYS");
  gfx::_setvideomode(gfx::_VRES16COLOR);
  SetFactors();
  page = 0;
  blkchr = ' ';
  lchr = 46;
  bclr = 0;
  tclr = 14;
  htclr = 15;
  hwin = 11;
  SetDosEnv();
  Reset_Drive(3);

  const double warm = timing::MedianMs(
      kRuns, [] {}, Search);
  const double cold = timing::MedianMs(
      kRuns, [] { kv::HostPathResolver::forgetAll(); }, Search);
  const double find = timing::MedianMs(
      kRuns, [] {},
      [&] {
        timing::RunQuietly({"find", root, "-type", "f"});
      });
  std::printf("191 directories, %d files (%d found, %d listed):\n", kFiles, show_num + 1,
              show_num < 299 ? show_num + 1 : 299);
  std::printf("  search %.3f ms (cold %.3f ms), find -type f %.3f ms\n", warm, cold, find);
  std::printf("  ratio search / find: %.2f (cold %.2f)\n", warm / find, cold / find);

  kv::Machine::resetForTesting();
  fs::remove_all(root);
  return 0;
}

// The drive scan against find(1) over the same host tree: a tree of 191
// directories (10 top-level, 18 beneath each), read whole, and one of 20,020
// (20 x 20 x 49), of which the scan reads only what fills its list.
// Reported as medians in milliseconds and as ratios; "cold" runs forget the
// machine's cached directory listings first.
#include "platform/dos.h"
// After the run-time header, whose members the host's macros would rename.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/timing.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/tree/tree.h"
#include "platform/core/machine.h"
#include "platform/dosfs/host_path_resolver.h"
#include "platform/graph.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 21;

void MakeTree(const std::string& root, int top, int middle, int leaves) {
  for (int i = 0; i < top; i++) {
    const std::string a = root + "/T" + std::to_string(i);
    fs::create_directories(a);
    for (int j = 0; j < middle; j++) {
      const std::string b = a + "/M" + std::to_string(j);
      fs::create_directories(b);
      for (int k = 0; k < leaves; k++) fs::create_directories(b + "/L" + std::to_string(k));
    }
  }
}

void StartMachine(const std::string& drive_c) {
  kv::Machine::resetForTesting();
  ::setenv("KV_DRIVES", ("C=" + drive_c).c_str(), 1);
  ::unsetenv("KV_KEYS");
  gfx::_setvideomode(gfx::_VRES16COLOR);
  SetFactors();
  page = 0;
  bclr = 0;
  htclr = 15;
  dos_dir[0] = '\0';
  SetDosEnv();
}

struct Figures {
  double warm;
  double cold;
  double find;
};

Figures Measure(const std::string& drive_c) {
  StartMachine(drive_c);
  Figures f{};
  f.warm = timing::MedianMs(
      kRuns, [] {}, [] { Reset_Drive(3); });
  f.cold = timing::MedianMs(
      kRuns, [] { kv::HostPathResolver::forgetAll(); }, [] { Reset_Drive(3); });
  f.find = timing::MedianMs(
      kRuns, [] {},
      [&] {
        timing::RunQuietly({"find", drive_c, "-type", "d"});
      });
  return f;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/kvtreebench.XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  MakeTree(root + "/small", 10, 18, 0);
  MakeTree(root + "/large", 20, 20, 49);

  const Figures small = Measure(root + "/small");
  std::printf("191 directories:    scan %.3f ms (cold %.3f ms), find -type d %.3f ms\n", small.warm,
              small.cold, small.find);
  std::printf("  ratio scan / find: %.2f (cold %.2f)\n", small.warm / small.find,
              small.cold / small.find);
  const Figures large = Measure(root + "/large");
  std::printf("20,020 directories: scan %.3f ms (cold %.3f ms), find -type d %.3f ms\n", large.warm,
              large.cold, large.find);
  std::printf("  ratio scan / scan of 191: %.2f (cold %.2f); scan / find: %.3f\n",
              large.warm / small.warm, large.cold / small.cold, large.warm / large.find);

  kv::Machine::resetForTesting();
  fs::remove_all(root);
  return 0;
}

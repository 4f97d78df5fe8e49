// The copy engine's throughput against the host's cp: DupFile of a 64 MB
// file from one hard disk to another, and cp of the same file between the
// same host directories, each the median of several runs on a warm cache.
// The goal: DupFile at half of cp's throughput or better.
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
#include "func/fileops/fileops.h"
#include "func/state.h"
#include "platform/core/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = 64u << 20;
constexpr int kRuns = 7;
constexpr double kGoal = 0.5;

}  // namespace

int main() {
  char pattern[] = "/tmp/kvcopybench.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string root = pattern;
  fs::create_directories(root + "/c");
  fs::create_directories(root + "/d");
  {
    std::string block(1 << 20, '\0');
    std::ofstream out(root + "/c/BIG.DAT", std::ios::binary);
    for (std::size_t mb = 0; mb < kFileBytes >> 20; mb++) {
      for (std::size_t i = 0; i < block.size(); i++) block[i] = static_cast<char>(i * 7 + mb);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  ::setenv("KV_DRIVES", ("C=" + root + "/c;D=" + root + "/d").c_str(), 1);
  ::setenv("KV_KEYS", "x", 1);  // headless: the screen stays in the machine
  ::unsetenv("KV_SCREEN_DUMP");
  kv::machine();
  lchr = lchr_sv = 46;

  std::vector<double> dup_times, cp_times;
  bool copies_match = true;
  for (int run = 0; run < kRuns; run++) {
    cp_times.push_back(timing::ElapsedMs([&] {
      if (!timing::RunQuietly({"cp", root + "/c/BIG.DAT", root + "/d/CP.DAT"})) {
        copies_match = false;
      }
    }));
    fs::remove(root + "/d/CP.DAT");

    char source[51] = "C:\\BIG.DAT";
    char target[51] = "D:\\BIG.DAT";
    short status = -1;
    dup_times.push_back(timing::ElapsedMs([&] { DupFile(source, target, 3, 4, &status); }));
    if (status != 0 || fs::file_size(root + "/d/BIG.DAT") != kFileBytes) copies_match = false;
    fs::remove(root + "/d/BIG.DAT");
  }
  fs::remove_all(root);

  const double mb = static_cast<double>(kFileBytes) / (1 << 20);
  const double dup = timing::Median(dup_times);
  const double host = timing::Median(cp_times);
  const double ratio = host / dup;
  std::printf("DupFile 64 MB C: to D:  %7.1f ms  %7.0f MB/s\n", dup, mb / dup * 1e3);
  std::printf("cp of the same file     %7.1f ms  %7.0f MB/s\n", host, mb / host * 1e3);
  std::printf("throughput ratio        %7.2f  (goal %.2f or more: %s)\n", ratio, kGoal,
              ratio >= kGoal ? "met" : "NOT met");
  if (!copies_match) {
    std::printf("a copy failed or came out the wrong size\n");
    return 1;
  }
  return 0;
}

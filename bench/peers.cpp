// Whole programs against the host tools a user would use instead, on the same
// files in the same run, warm cache: COPY into one directory, XCOPY /S, TREE,
// BACKUP and RESTORE through kvcommand, and kvmenu's start-up on a drive with
// a 50,000-file directory. Each pair runs in turn (ours, peer, ours, ...);
// printed are the medians and the ratio ours / peer (goal 1.5 or less; TREE
// 2; kvmenu's start-up and memory 1; kvcommand's start-up 2 ms).
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/timing.h"

namespace {

namespace fs = std::filesystem;

// Pairs in turn; on a shared machine the median of five moved by a tenth
// from one call to the next.
constexpr int kRuns = 9;

// KV_BENCH_BIN_DIR names other builds of the programs to measure, an older
// one for figures before a change.
std::string BinDir() {
  const char* other = std::getenv("KV_BENCH_BIN_DIR");
  return other != nullptr ? other : KV_BIN_DIR;
}
const std::string kCommand = BinDir() + "/kvcommand";
const std::string kMenu = BinDir() + "/kvmenu";

using Argv = std::vector<std::string>;

struct Figures {
  double ours = 0;
  double peer = 0;
  long oursKb = 0;
  long peerKb = 0;
  bool succeeded = true;
};

// Medians of runs of each, in turn, each after prepare (not timed).
Figures Compare(const Argv& ours, const Argv& peer, const std::function<void()>& prepare,
                int runs = kRuns) {
  std::vector<double> ours_ms, peer_ms, ours_kb, peer_kb;
  Figures f;
  for (int i = 0; i < runs; i++) {
    prepare();
    timing::Run a = timing::RunMeasured(ours);
    prepare();
    timing::Run b = timing::RunMeasured(peer);
    for (const auto& [run, argv] : {std::pair{a, ours}, std::pair{b, peer}}) {
      if (!run.succeeded) {
        std::fprintf(stderr, "failed: %s\n", argv.back().c_str());
        f.succeeded = false;
      }
    }
    ours_ms.push_back(a.ms);
    peer_ms.push_back(b.ms);
    ours_kb.push_back(static_cast<double>(a.peakKb));
    peer_kb.push_back(static_cast<double>(b.peakKb));
  }
  f.ours = timing::Median(ours_ms);
  f.peer = timing::Median(peer_ms);
  f.oursKb = static_cast<long>(timing::Median(ours_kb));
  f.peerKb = static_cast<long>(timing::Median(peer_kb));
  return f;
}

void Print(const char* work, const char* peer, const Figures& f, double goal) {
  const double ratio = f.ours / f.peer;
  std::printf("%-34s %9.1f ms  %-14s %9.1f ms  %6.2fx  %s%s\n", work, f.ours, peer, f.peer, ratio,
              ratio <= goal ? "met" : "NOT met", f.succeeded ? "" : "  (a run FAILED)");
}

void MakeFiles(const std::string& directory, int count, std::size_t bytes) {
  fs::create_directories(directory);
  const std::string contents(bytes, 'k');
  for (int i = 0; i < count; i++) {
    std::ofstream(directory + "/F" + std::to_string(i) + ".DAT", std::ios::binary) << contents;
  }
}

// top directories of middle each below a root: 1 + top * (middle + 1) in all.
std::vector<std::string> MakeTree(const std::string& root, int top, int middle) {
  std::vector<std::string> dirs = {root};
  for (int i = 0; i < top; i++) {
    const std::string a = root + "/T" + std::to_string(i);
    dirs.push_back(a);
    for (int j = 0; j < middle; j++) dirs.push_back(a + "/M" + std::to_string(j));
  }
  for (const std::string& d : dirs) fs::create_directories(d);
  return dirs;
}

void Empty(const std::string& directory) {
  fs::remove_all(directory);
  fs::create_directories(directory);
}

void Drives(const std::string& drives) { ::setenv("KV_DRIVES", drives.c_str(), 1); }

Argv Command(const std::string& line) { return {kCommand, "/C", line}; }

}  // namespace

int main() {
  char pattern[] = "/tmp/kvpeersbench.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string root = pattern;
  ::setenv("KV_KEYS", "x", 1);  // headless: the screen stays in the machine
  ::unsetenv("KV_SCREEN_DUMP");
  const std::string out = root + "/out";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes
  bool failed = false;

  std::printf("%-34s %12s  %-14s %12s  %7s\n", "work", "ours", "peer", "", "ratio");
  double per_file_1000 = 0;
  double per_file_5000 = 0;
  for (int count : {1000, 2500, 5000}) {
    const std::string source = root + "/copy" + std::to_string(count);
    MakeFiles(source, count, 100);
    Drives("C=" + source + ";D=" + out);
    Figures f = Compare(Command("COPY C:\\*.* D:\\"), {"cp", "-r", source + "/.", out},
                        [&] { Empty(out); });
    std::string work = "COPY of " + std::to_string(count) + " files into one directory";
    Print(work.c_str(), "cp", f, 1.5);
    failed |= !f.succeeded;
    (count == 1000 ? per_file_1000 : per_file_5000) = f.ours / count;
    fs::remove_all(source);
  }
  std::printf("  time per file at 5,000 / at 1,000: %.2f (linear: about 1)\n",
              per_file_5000 / per_file_1000);

  {
    const std::string source = root + "/xcopy";
    std::vector<std::string> dirs = MakeTree(source, 10, 18);  // 191 directories
    for (int i = 0; i < 5000; i++) {
      const std::string& d = dirs[static_cast<std::size_t>(i) % dirs.size()];
      std::ofstream(d + "/F" + std::to_string(i) + ".TXT") << std::string(200, 'x');
    }
    Drives("C=" + source + ";D=" + out);
    Figures f = Compare(Command("XCOPY C:\\*.* D:\\ /S"), {"cp", "-r", source + "/.", out},
                        [&] { Empty(out); });
    Print("XCOPY /S of 5,000 files", "cp -r", f, 1.5);
    failed |= !f.succeeded;
    fs::remove_all(source);
  }

  for (auto [top, middle] : {std::pair{12, 15}, std::pair{20, 99}}) {
    const std::string tree = root + "/tree";
    std::size_t count = MakeTree(tree, top, middle).size();
    Drives("C=" + tree);
    Figures f = Compare(Command("TREE C:\\"), {"find", tree, "-type", "d"}, [] {});
    std::string work = "TREE of " + std::to_string(count) + " directories";
    Print(work.c_str(), "find -type d", f, 2.0);
    failed |= !f.succeeded;
    fs::remove_all(tree);
  }

  {
    const std::string source = root + "/backup";
    MakeFiles(source, 500, 2000);
    const std::string box = root + "/box";
    const std::string tarFile = root + "/set.tar";
    Drives("C=" + source + ";A=floppy:1.44M:" + box);
    Figures backup = Compare(
        Command("BACKUP C:\\*.* A:"),
        {"sh", "-c", "tar -cf - -C " + source + " . | split -b 1440k - " + out + "/part"}, [&] {
          fs::remove_all(box);
          Empty(box + "/DISK01");  // an empty diskette in the box
          Empty(out);
        });
    Print("BACKUP of 500 files", "tar | split", backup, 1.5);
    const std::string restored = root + "/restored";
    timing::RunQuietly({"tar", "-cf", tarFile, "-C", source, "."});
    // The set RESTORE reads: the comparison above leaves an empty diskette.
    fs::remove_all(box);
    Empty(box + "/DISK01");
    timing::RunQuietly(Command("BACKUP C:\\*.* A:"));
    Drives("C=" + restored + ";A=floppy:1.44M:" + box);
    Figures restore = Compare(Command("RESTORE A: C:\\*.*"),
                              {"tar", "-xf", tarFile, "-C", restored}, [&] { Empty(restored); });
    Print("RESTORE of 500 files", "tar -x", restore, 1.5);
    failed |= !backup.succeeded || !restore.succeeded;
  }

  {
    Drives("C=" + root);
    // Its processor time: the wall time of so short a run is mostly the
    // host's (start-up of any program, a busy machine).
    std::vector<double> times, walls;
    for (int i = 0; i < 21; i++) {
      timing::Run run = timing::RunMeasured(Command("VER"));
      times.push_back(run.cpuMs);
      walls.push_back(run.ms);
    }
    const double start = timing::Median(times);
    std::printf("%-34s %9.2f ms  cpu (goal 2 ms: %s), %.2f ms wall\n",
                "kvcommand start-up (/C VER)", start, start <= 2.0 ? "met" : "NOT met",
                timing::Median(walls));
  }

  {
    const std::string big = root + "/big";
    fs::create_directories(big);
    for (int i = 0; i < 50000; i++)
      std::ofstream(big + "/file_number_" + std::to_string(i) + ".dat");
    const std::string empty = root + "/empty";
    fs::create_directories(empty);
    // Each to its first screen: kvmenu headless ends at its first wait for a
    // key with its script used up; mc in a terminal ends at the first key.
    ::setenv("KV_KEYS", "", 1);
    Drives("C=" + big);
    ::setenv("TERM", "xterm", 0);
    const std::string mc = "printf '\\033[21~' | script -qec 'mc -u " + big + " " + empty +
                           "' /dev/null >/dev/null 2>&1";
    Figures f = Compare({"sh", "-c", kMenu + "; test $? = 3"}, {"sh", "-c", mc}, [] {});
    Print("kvmenu start-up, 50,000 files", "mc", f, 1.0);
    const double memory = static_cast<double>(f.oursKb) / static_cast<double>(f.peerKb);
    std::printf("%-34s %9ld KB  %-14s %9ld KB  %6.2fx  %s\n", "  its peak memory", f.oursKb, "mc",
                f.peerKb, memory, memory <= 1.0 ? "met" : "NOT met");
    failed |= !f.succeeded;
  }

  fs::remove_all(root);
  if (failed) {
    std::printf("a run failed: its figures mean nothing\n");
    return 1;
  }
  return 0;
}

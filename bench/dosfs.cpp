// Costs of the DOS file services on an emulated diskette: filling a 1.44M
// diskette in the copy's 2048-byte writes (the room is checked on every one),
// creating a root directory full of files and a file among 1,000 directories,
// finding over a full directory and for one name in a large one, and the
// aliases of a camera's directory.
#include "platform/dos.h"
// After the run-time header, whose members the host's macros would rename.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/dosfs/dos_names.h"

namespace {

namespace fs = std::filesystem;

class TemporaryDrives {
 public:
  TemporaryDrives() {
    char pattern[] = "/tmp/kvdosbench.XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(root_ + "/c");
    fs::create_directories(root_ + "/box/DISK01");
  }
  ~TemporaryDrives() {
    kv::Machine::resetForTesting();
    fs::remove_all(root_);
  }
  void start() {
    fs::remove_all(root_ + "/box/DISK01");
    fs::create_directories(root_ + "/box/DISK01");
    kv::Machine::resetForTesting();
    ::setenv("KV_DRIVES", ("C=" + root_ + "/c;A=floppy:1.44M:" + root_ + "/box").c_str(), 1);
    kv::machine();
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

void FillDisketteInCopyWrites(benchmark::State& state) {
  TemporaryDrives drives;
  std::string piece(2048, 'x');
  for (auto _ : state) {
    state.PauseTiming();
    drives.start();
    state.ResumeTiming();
    int handle = -1;
    dos::_dos_creatnew("A:\\FULL.DAT", 0, &handle);
    unsigned written = 0;
    do {
      dos::_dos_write(handle, piece.data(), static_cast<unsigned>(piece.size()), &written);
    } while (written == piece.size());
    dos::_dos_close(handle);
  }
  state.SetBytesProcessed(state.iterations() * 2847 * 512);
}
BENCHMARK(FillDisketteInCopyWrites)->Unit(benchmark::kMillisecond);

void CreateFullRootDirectory(benchmark::State& state) {
  TemporaryDrives drives;
  for (auto _ : state) {
    state.PauseTiming();
    drives.start();
    state.ResumeTiming();
    for (int i = 0; i < 224; ++i) {
      int handle = -1;
      dos::_dos_creatnew(("A:\\FILE" + std::to_string(i)).c_str(), 0, &handle);
      dos::_dos_close(handle);
    }
  }
}
BENCHMARK(CreateFullRootDirectory)->Unit(benchmark::kMillisecond);

// Each file opened for writing must not cost a count of the whole diskette:
// the diskette holds ten directories of 99 sub-directories each (1,000 in
// all), and every iteration creates, writes and closes one new file.
void WriteAFileAmongAThousandDirectories(benchmark::State& state) {
  TemporaryDrives drives;
  drives.start();
  const std::string disk = drives.root() + "/box/DISK01";
  for (int top = 0; top < 10; ++top) {
    for (int inner = 0; inner < 99; ++inner) {
      fs::create_directories(disk + "/DIR" + std::to_string(top) + "/SUB" + std::to_string(inner));
    }
  }
  dos::diskfree_t room{};
  dos::_dos_getdiskfree(1, &room);
  std::string piece(500, 'x');
  int number = 0;
  for (auto _ : state) {
    std::string name = "A:\\DIR" + std::to_string(number % 10) + "\\F" + std::to_string(number);
    ++number;
    int handle = -1;
    dos::_dos_creatnew(name.c_str(), 0, &handle);
    unsigned written = 0;
    dos::_dos_write(handle, piece.data(), static_cast<unsigned>(piece.size()), &written);
    dos::_dos_close(handle);
    if (written != piece.size()) {
      state.SkipWithError("the diskette is full");
    }
  }
}
// Every file takes a cluster of the room left: a fixed count fits.
BENCHMARK(WriteAFileAmongAThousandDirectories)->Unit(benchmark::kMillisecond)->Iterations(500);

void FindOverAThousandFiles(benchmark::State& state) {
  TemporaryDrives drives;
  drives.start();
  for (int i = 0; i < 1000; ++i) {
    std::ofstream(drives.root() + "/c/long file name " + std::to_string(i) + ".text") << "x";
  }
  for (auto _ : state) {
    dos::find_t result;
    int found = 0;
    for (unsigned status = dos::_dos_findfirst("C:\\*.*", 0x37, &result); status == 0;
         status = dos::_dos_findnext(&result)) {
      ++found;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(FindOverAThousandFiles)->Unit(benchmark::kMillisecond);

// A program asking whether one name is there reads only the entries it matches.
void FindOneNameAmongTenThousand(benchmark::State& state) {
  TemporaryDrives drives;
  drives.start();
  fs::create_directories(drives.root() + "/c/big");
  for (int i = 0; i < 10000; ++i) {
    std::ofstream(drives.root() + "/c/big/F" + std::to_string(i) + ".DAT") << "x";
  }
  for (auto _ : state) {
    dos::find_t result;
    benchmark::DoNotOptimize(dos::_dos_findfirst("C:\\BIG\\F5000.DAT", 0x37, &result));
  }
}
BENCHMARK(FindOneNameAmongTenThousand)->Unit(benchmark::kMillisecond);

// Names alike in their first six characters all want the same alias stem.
void AliasesOfEightThousandPhotos(benchmark::State& state) {
  std::vector<std::string> names;
  for (int i = 0; i < 8000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "img_%04d.jpeg", i);
    names.push_back(name);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(kv::ShortNames::assign(names));
  }
}
BENCHMARK(AliasesOfEightThousandPhotos)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

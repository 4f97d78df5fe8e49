// Costs of the video operations the screens lean on: a screen of BIOS
// character writes, large clears with their text-view upkeep, and a dump.
#include "platform/dos.h"
// After the run-time header, whose members the host's macros would rename.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/machine.h"
#include "platform/graph.h"
#include "platform/video/video.h"

namespace {

void graphicsScreen() {
  kv::Machine::resetForTesting();
  gfx::_setvideomode(gfx::_VRES16COLOR);
}

void fillWithText() {
  dos::REGS in{};
  in.h.ah = 0x09;
  in.h.al = 'W';
  in.h.bl = 14;
  in.x.cx = kv::kGridRows * kv::kGridColumns;
  dos::int86(0x10, &in, &in);
}

void ScreenOfCharacterWrites(benchmark::State& state) {
  graphicsScreen();
  dos::REGS in{};
  dos::REGS out{};
  for (auto _ : state) {
    for (int row = 0; row < kv::kGridRows; ++row) {
      for (int column = 0; column < kv::kGridColumns; ++column) {
        in.h.ah = 0x02;
        in.h.dh = static_cast<unsigned char>(row);
        in.h.dl = static_cast<unsigned char>(column);
        dos::int86(0x10, &in, &out);
        in.h.ah = 0x09;
        in.h.al = static_cast<unsigned char>('A' + column % 26);
        in.h.bl = 14;
        in.x.cx = 1;
        dos::int86(0x10, &in, &out);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kv::kGridRows * kv::kGridColumns);
}
BENCHMARK(ScreenOfCharacterWrites);

void ClearWholeScreen(benchmark::State& state) {
  graphicsScreen();
  for (auto _ : state) {
    gfx::_clearscreen(gfx::_GCLEARSCREEN);
  }
}
BENCHMARK(ClearWholeScreen);

// The lower box of the main screen, cleared over a screen full of text.
void ClearLowerBoxOverText(benchmark::State& state) {
  graphicsScreen();
  gfx::_setviewport(18, 245, 621, 443);
  for (auto _ : state) {
    state.PauseTiming();
    fillWithText();
    state.ResumeTiming();
    gfx::_clearscreen(gfx::_GVIEWPORT);
  }
}
BENCHMARK(ClearLowerBoxOverText);

void FilledRectangleOverText(benchmark::State& state) {
  graphicsScreen();
  gfx::_setcolor(7);
  for (auto _ : state) {
    state.PauseTiming();
    fillWithText();
    state.ResumeTiming();
    gfx::_rectangle(gfx::_GFILLINTERIOR, 0, 0, 639, 479);
  }
}
BENCHMARK(FilledRectangleOverText);

void WriteScreenDump(benchmark::State& state) {
  std::string directory =
      std::filesystem::temp_directory_path() / ("kv-video-bench-" + std::to_string(::getpid()));
  ::setenv("KV_SCREEN_DUMP", directory.c_str(), 1);
  graphicsScreen();
  fillWithText();
  for (auto _ : state) {
    kv::writeScreenDump("bench");
  }
  kv::Machine::resetForTesting();
  ::unsetenv("KV_SCREEN_DUMP");
  std::filesystem::remove_all(directory);
}
BENCHMARK(WriteScreenDump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

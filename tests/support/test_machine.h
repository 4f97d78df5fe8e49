// A fresh machine for one test: its own C: drive in a temporary directory,
// an optional key script, mode 18 and KVMENU's standard screen state.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/core/machine.h"
#include "platform/graph.h"
#include "tests/support/menu_state.h"
#include "tests/support/temp_tree.h"

namespace test {

// Host file helpers, kept apart from the machine's headers whose names clash
// with the host's <sys/stat.h>.
void MakeDirs(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
void RemoveFile(const std::string& path);

class MachineTest : public ::testing::Test {
 public:
  // Call before anything touches the machine when the test needs keys.
  void Start(const char* keys = nullptr, bool mouse_driver = true) {
    kv::Machine::resetForTesting();
    drive_c_tree_.reset();
    drive_c_ = drive_c_tree_.emplace("kvfunc").path();
    ASSERT_FALSE(drive_c_.empty());
    setenv("KV_DRIVES", ("C=" + drive_c_).c_str(), 1);
    testsupport::MachineEnvironment(keys, mouse_driver);
    testsupport::MenuScreenState('N');
  }

  void TearDown() override { drive_c_tree_.reset(); }

  static kv::VideoMemory& Video() { return kv::machine().video; }

  // The characters the text view knows on a row (from 1), a blank where none.
  static std::string Row(int row, int first = 1, int count = 80) {
    std::string text;
    for (int c = first; c < first + count; c++) {
      const kv::TextViewCell& cell = Video().view[row - 1][c - 1];
      text += cell.present ? static_cast<char>(cell.character) : ' ';
    }
    return text;
  }

  // Every row of the text view, one line each.
  static std::string ScreenText() {
    std::string text;
    for (int r = 1; r <= 30; r++) text += Row(r) + "\n";
    return text;
  }

  static int Colour(int row, int col) { return Video().view[row - 1][col - 1].colour; }
  static bool Present(int row, int col) { return Video().view[row - 1][col - 1].present != 0; }
  static int Pixel(int x, int y) { return Video().frame[y][x]; }

  // Writes text at (row, col) so a later write can be told from what was there.
  static void Paint(int row, int col, const std::string& text, short colour = 9) {
    gfx::_settextposition(row, col);
    for (char c : text) {
      writChar(c, colour, 0);
      short x, y;
      getxy(&x, &y, 0);
      gotoxy(x + 1, y, 0);
    }
  }

  std::optional<kvtest::TempTree> drive_c_tree_;  // made afresh by each Start
  std::string drive_c_;
};

}  // namespace test

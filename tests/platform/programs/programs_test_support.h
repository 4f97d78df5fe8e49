// What the program tests share: a fresh machine on temporary drives, with the
// programs of the build tree (kvchild, kvcommand) as the installed programs.
#pragma once

// The run-time header comes first: gtest pulls in the host's <sys/stat.h>,
// whose macros would rename some of its members.
#include "platform/dos.h"
// Everything else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/machine.h"
#include "tests/support/temp_tree.h"

namespace programstest {

namespace fs = std::filesystem;

// Drives C and D are temporary directories; D holds a directory SUB. The
// machine is made on first use, so a case may set more of the environment.
class ProgramsTest : public testing::Test {
 protected:
  void SetUp() override {
    kv::Machine::resetForTesting();
    fs::create_directories(root_ / "c");
    fs::create_directories(root_ / "d" / "sub");
    std::string drives = "C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string();
    ::setenv("KV_DRIVES", drives.c_str(), 1);
    ::setenv("KV_PROGRAM_DIR", KV_BIN_DIR, 1);
    ::setenv("COMSPEC", "C:\\DOS\\COMMAND.COM", 1);
  }
  void TearDown() override {
    // The next case in this process must not start on drives that are gone.
    kv::Machine::resetForTesting();
    ::unsetenv("KV_DRIVES");
  }

  static void setMode(unsigned char mode) {
    dos::REGS regs{};
    regs.h.ah = 0x00;
    regs.h.al = mode;
    dos::int86(0x10, &regs, &regs);
  }

  static kv::VideoMemory& video() { return kv::machine().video; }

  // The characters of one screen row as the text view has them, trailing
  // blanks dropped.
  static std::string row(int r) {
    std::string text;
    for (int c = 0; c < kv::kGridColumns; ++c) {
      if (video().mode == kGraphicsMode) {
        const kv::TextViewCell& cell = video().view[r][c];
        text += cell.present ? static_cast<char>(cell.character) : ' ';
      } else {
        text += static_cast<char>(video().text[r][c] & 0xFF);
      }
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  static constexpr unsigned char kTextMode = 3;
  static constexpr unsigned char kGraphicsMode = 18;

  kvtest::TempTree tree_{"kvprograms"};
  const fs::path root_ = tree_.path();
};

}  // namespace programstest

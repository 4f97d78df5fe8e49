// A fresh machine for one test: hard disks C: and D: and diskette drives A:
// (1.44M) and B: (720K) in a temporary directory, the build tree's programs,
// mode 18 with the main screen, and the program state as the menu leaves it
// at the hand-over (home C:\, DOS directory C:\DOS).
#pragma once

// The run-time header first: gtest pulls in the host's <sys/stat.h>.
#include "platform/dos.h"
// Everything else.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/core/machine.h"
#include "platform/graph.h"
#include "tests/support/menu_state.h"
#include "tests/support/temp_tree.h"

namespace exectest {

namespace fs = std::filesystem;

class ExecMachine : public testing::Test {
 protected:
  void TearDown() override { tree_.reset(); }

  // Call first; keys is the script the test and its child programs read.
  void Start(const char* keys = "", bool mouse_driver = true) {
    kv::Machine::resetForTesting();
    tree_.reset();
    root_ = tree_.emplace("kvexec").path();
    for (const char* dir : {"c/DOS", "d", "a/DISK01", "b/DISK01"})
      fs::create_directories(root_ / dir);
    const std::string r = root_.string();
    const std::string drives =
        "C=" + r + "/c;D=" + r + "/d;A=floppy:1.44M:" + r + "/a;B=floppy:720K:" + r + "/b";
    ::setenv("KV_DRIVES", drives.c_str(), 1);
    ::setenv("KV_PROGRAM_DIR", KV_BIN_DIR, 1);
    ::setenv("COMSPEC", "C:\\DOS\\COMMAND.COM", 1);
    testsupport::MachineEnvironment(keys, mouse_driver);
    testsupport::MenuScreenState(mouse_driver ? 'Y' : 'N');
    no_boot = 0;
    Set_Help_Screen();

    old_drive = 3;
    std::strcpy(cur_dir, "C:\\");
    std::strcpy(dos_dir, "C:\\DOS");
    Fields("0", "C:", "", "", 0, "A:", "", "");
  }

  // The six fields blank-padded, as the field editors leave them.
  static void Fields(const char* code, const char* from_drive_spec, const char* from_dir,
                     const char* from_file, short sub, const char* to_drive_spec,
                     const char* to_dir, const char* to_file) {
    Padded(dos_func_code, 1, code);
    Padded(dr_spec, 2, from_drive_spec);
    Padded(search_dir, 50, from_dir);
    Padded(searchfile, 50, from_file);
    sub_switch = sub;
    Padded(to_dr_spec, 2, to_drive_spec);
    Padded(to_search_dir, 50, to_dir);
    Padded(to_searchfile, 50, to_file);
    from_drive = fr_drive = static_cast<short>(from_drive_spec[0] - 'A' + 1);
    drive_no = t_drive = static_cast<short>(to_drive_spec[0] - 'A' + 1);
  }

  static void Padded(char* field, short width, const char* text) {
    StrBlank(field, 1, width);
    std::memcpy(field, text, std::strlen(text));
  }

  // The fields terminated, as the runner hands them to a builder.
  static void Terminated() {
    short last;
    StrTerm(dr_spec, 2, &last);
    StrTerm(search_dir, 50, &last);
    StrTerm(searchfile, 50, &last);
    StrTerm(to_dr_spec, 2, &last);
    StrTerm(to_search_dir, 50, &last);
    StrTerm(to_searchfile, 50, &last);
    line_over = 0;
  }

  void File(const std::string& relative, const std::string& bytes) const {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }

  // C: and D: back in their roots, the given drive current.
  static void ChangeDriveHome(int selected) {
    unsigned drives;
    dos::chdir("C:\\");
    dos::chdir("D:\\");
    dos::_dos_setdrive(selected, &drives);
  }

  static kv::VideoMemory& Video() { return kv::machine().video; }

  // What the text view holds on a row, trailing blanks dropped; in the text
  // modes the text buffer.
  static std::string Row(int row, int first = 1, int count = 80) {
    std::string text;
    for (int c = first; c < first + count && c <= 80; c++) {
      if (Video().mode == gfx::_VRES16COLOR) {
        const kv::TextViewCell& cell = Video().view[row - 1][c - 1];
        text += cell.present ? static_cast<char>(cell.character) : ' ';
      } else {
        text += static_cast<char>(Video().text[row - 1][c - 1] & 0xFF);
      }
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  static std::string CurrentDir(int drive) {
    char buffer[80];
    dos::_getdcwd(drive, buffer, 80);
    return buffer;
  }

  std::optional<kvtest::TempTree> tree_;  // made afresh by each Start
  fs::path root_;
};

}  // namespace exectest

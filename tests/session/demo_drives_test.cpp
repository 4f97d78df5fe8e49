// scripts/demo-drives.sh: the drives that scripts/run.sh starts KVMENU on.
// The machine's header goes first: the host's <sys/stat.h>, which gtest
// pulls in, defines macros that clash with its names.
// clang-format off
#include "platform/dos.h"
// clang-format on

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/machine.h"
#include "tests/support/session.h"

namespace {

namespace fs = std::filesystem;
using session::TempTree;

// Runs the demo drive script through a shell into a fresh temporary tree and checks what it leaves
// on the host. Make runs the script and must come before anything that looks at the result; Stderr
// then holds that run's messages, which the assertions print on failure. One test goes on to
// StartMachine, which maps the made directories as DOS drives, and looks at them through the DOS
// calls. The others compare host files across repeated, reset and interrupted runs.
class DemoDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running; with an empty path demo_ would be
    // "/demo", at the root of the host.
    ASSERT_FALSE(tree_.path().empty());
    demo_ = tree_.path() + "/demo";
  }

  // Runs the script on demo_; its exit status. path_front goes before PATH.
  int Make(const std::string& option = "", const std::string& path_front = "") {
    std::string command;
    if (!path_front.empty()) command += "PATH='" + path_front + "':\"$PATH\" ";
    command += "bash '" KV_SOURCE_DIR "/scripts/demo-drives.sh' " + option + " '" + demo_ +
               "' 2>'" + tree_.path() + "/stderr'";
    const int status = std::system(command.c_str());
    // A script ended by a signal, or a shell that could not be started, gives -1, so it never
    // passes for exit status 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Each Make truncates the file, so this is the text of the latest run only.
  std::string Stderr() const {
    std::ifstream in(tree_.path() + "/stderr");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Binary, so sizes are exact. A file that cannot be opened reads as an empty string.
  std::string Read(const std::string& relative) const {
    std::ifstream in(demo_ + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A machine on the demo drives, as scripts/run.sh maps them.
  void StartMachine() const {
    kv::Machine::resetForTesting();
    const std::string drives =
        "C=" + demo_ + "/C;A=floppy:1.44M:" + demo_ + "/A;B=floppy:1.2M:" + demo_ + "/B";
    setenv("KV_DRIVES", drives.c_str(), 1);
    setenv("KV_KEYS", "", 1);
    // Removes what the test process may have inherited from its caller's environment.
    unsetenv("KV_KEYS_FILE");
    unsetenv("KV_SCREEN_DUMP");
  }

  TempTree tree_;
  std::string demo_;
};

TEST_F(DemoDrives, AHardDiskAndTwoDisketteBoxes) {
  ASSERT_EQ(Make(), 0) << Stderr();
  StartMachine();

  for (const char* dir : {"C:\\DOS", "C:\\DOS\\UTIL", "C:\\WORK\\LETTERS", "C:\\WORK\\REPORTS",
                          "C:\\GAMES", "A:\\DATA", "B:\\DATA"}) {
    unsigned attrib = 0;
    EXPECT_EQ(dos::_dos_getfileattr(dir, &attrib), 0u) << dir;
    EXPECT_EQ(attrib & dos::_A_SUBDIR, dos::_A_SUBDIR) << dir;
  }
  unsigned attrib = 0;
  ASSERT_EQ(dos::_dos_getfileattr("C:\\WORK\\NOTES.TXT", &attrib), 0u);
  EXPECT_EQ(attrib & dos::_A_RDONLY, dos::_A_RDONLY);
  ASSERT_EQ(dos::_dos_getfileattr("C:\\WORK\\PRIVATE.TXT", &attrib), 0u);
  // The hidden bit is checked only when the script did not report that the host keeps no
  // attributes.
  if (Stderr().find("keeps no attributes") == std::string::npos) {
    EXPECT_EQ(attrib & dos::_A_HIDDEN, dos::_A_HIDDEN);
  }

  struct dos::diskfree_t space;
  // Drive numbers count from 1 for A:. 2847 clusters of 512 bytes are 1457664 bytes.
  ASSERT_EQ(dos::_dos_getdiskfree(1, &space), 0u);
  EXPECT_EQ(space.total_clusters, 2847u) << "A: holds a 1.44M diskette";
  ASSERT_EQ(dos::_dos_getdiskfree(2, &space), 0u);
  EXPECT_EQ(space.total_clusters, 2371u) << "B: holds a 1.2M diskette";
  EXPECT_EQ(Read("C/WORK/REPORTS/SALES91.DAT").size(), 917504u);
  EXPECT_TRUE(fs::is_empty(demo_ + "/A/DISK02"));
  kv::Machine::resetForTesting();
}

TEST_F(DemoDrives, OnlyWhatIsMissingIsMadeAndResetPutsAllBack) {
  ASSERT_EQ(Make(), 0) << Stderr();
  const std::string letter = Read("C/WORK/LETTERS/JONES.TXT");
  // The added text tells a kept C: from one made anew: it must outlast the plain run and be gone
  // after the reset.
  std::ofstream(demo_ + "/C/WORK/LETTERS/JONES.TXT", std::ios::app) << "P.S.";
  fs::remove_all(demo_ + "/B");

  ASSERT_EQ(Make(), 0) << Stderr();
  EXPECT_EQ(Read("C/WORK/LETTERS/JONES.TXT"), letter + "P.S.") << "an existing drive is kept";
  EXPECT_TRUE(fs::exists(demo_ + "/B/DISK01/README.TXT"));

  ASSERT_EQ(Make("--reset"), 0) << Stderr();
  EXPECT_EQ(Read("C/WORK/LETTERS/JONES.TXT"), letter);
}

TEST_F(DemoDrives, ARunCutShortLeavesNoHalfMadeDrive) {
  // A failing touch stops the script part of the way through C:.
  const std::string bin = tree_.dir("bin");
  // The temporary stream closes at the end of the statement, so the stub is fully written before
  // it is made executable and run.
  std::ofstream(bin + "/touch") << "#!/bin/sh\nexit 1\n";
  fs::permissions(bin + "/touch", fs::perms::owner_all);
  EXPECT_NE(Make("", bin), 0);
  EXPECT_FALSE(fs::exists(demo_ + "/C"));

  ASSERT_EQ(Make(), 0) << Stderr();
  EXPECT_TRUE(fs::exists(demo_ + "/C/GAMES/SCORES.DAT")) << "C: is made whole";
  // A name with a leading dot would be a remnant of the run cut short or of the one after it.
  for (const auto& entry : fs::directory_iterator(demo_)) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
}

}  // namespace

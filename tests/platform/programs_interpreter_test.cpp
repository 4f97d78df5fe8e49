// The run-time header comes first: gtest pulls in the host's <sys/stat.h>,
// whose macros would rename some of its members.
#include "platform/dos.h"
// Everything else.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/machine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// kvcommand at its prompt, fed by a key script, on a machine shared with the test.
class ProgramsInterpreter : public testing::Test {
 protected:
  void SetUp() override {
    kv::Machine::resetForTesting();
    char pattern[] = "/tmp/kvinterpreterXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "c");
    fs::create_directories(root_ / "d");
    std::string drives = "C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string();
    ::setenv("KV_DRIVES", drives.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KV_KEYS");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Runs the interpreter without /C on the keys given; returns its exit status.
  int runAtPrompt(const char* keys) {
    ::setenv("KV_KEYS", keys, 1);
    kv::Machine::instance();
    dos::REGS regs{};
    regs.h.ah = 0x00;
    regs.h.al = 3;
    dos::int86(0x10, &regs, &regs);
    std::string program = std::string(KV_BIN_DIR) + "/kvcommand";
    char* argv[] = {const_cast<char*>("COMMAND.COM"), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
      return -1;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string row(int r) {
    std::string text;
    for (int c = 0; c < kv::kGridColumns; ++c) {
      text += static_cast<char>(kv::machine().video.text[r][c] & 0xFF);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  fs::path root_;
};

TEST_F(ProgramsInterpreter, RunsLinesAtThePromptUntilExit) {
  ASSERT_EQ(runAtPrompt("FROB{ENTER}d:{ENTER}EXIT{ENTER}"), 0);
  EXPECT_EQ(row(0), "C:\\>FROB");
  EXPECT_EQ(row(1), "Bad command or file name");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "C:\\>d:");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), "D:\\>EXIT");
  EXPECT_EQ(dos::_getdrive(), 4);
}

TEST_F(ProgramsInterpreter, EditsTheLineAndStartsAfreshAfterCls) {
  ASSERT_EQ(runAtPrompt("XYZ{ESC}CLX{BKSP}S{ENTER}EXIT{ENTER}"), 0);
  // ESC dropped XYZ and BKSP the X: CLS ran and the prompt came back at the top.
  EXPECT_EQ(row(0), "C:\\>EXIT");
  EXPECT_EQ(row(1), "");
}

}  // namespace

#include "programs_test_support.h"
// Everything else.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace {

// kvcommand at its prompt, fed by a key script, on a machine shared with the test.
class ProgramsInterpreter : public programstest::ProgramsTest {
 protected:
  void TearDown() override {
    ::unsetenv("KV_KEYS");
    ProgramsTest::TearDown();
  }

  // Runs the interpreter without /C on the keys given; returns its exit status.
  int runAtPrompt(const char* keys) {
    ::setenv("KV_KEYS", keys, 1);
    kv::Machine::instance();
    setMode(kTextMode);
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
  ASSERT_EQ(runAtPrompt("XYZ{ESC}{LEFT}CLX{BKSP}S{ENTER}EXIT{ENTER}"), 0);
  // ESC dropped XYZ, the arrow key typed nothing and BKSP took the X: CLS ran
  // and the prompt came back at the top.
  EXPECT_EQ(row(0), "C:\\>EXIT");
  EXPECT_EQ(row(1), "");
}

TEST_F(ProgramsInterpreter, FlushingStandardInputKeepsTheKeyboardBuffer) {
  // Only the run-time's stream buffer was flushed; the BIOS kept its keys.
  ::setenv("KV_KEYS", "x", 1);
  kv::Machine::instance();
  ASSERT_NE(dos::kbhit(), 0);
  EXPECT_EQ(dos::fflush(stdin), 0);
  EXPECT_NE(dos::kbhit(), 0);
  EXPECT_EQ(dos::getch(), 'x');
}

}  // namespace

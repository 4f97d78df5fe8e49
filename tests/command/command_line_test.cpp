// The interpreter's line parsing, with a command table standing in for the
// real one: PROBE is an external command (a program file on DOS), INNER a
// built-in one.
#include "platform/dos.h"
// Everything else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "command/interpreter.h"
#include "platform/core/machine.h"
#include "tests/support/temp_tree.h"

namespace {

std::string ran;
std::string ran_args;

int Probe(const char* args) {
  ran = "PROBE";
  ran_args = args;
  return 5;
}

int Inner(const char* args) {
  ran = "INNER";
  ran_args = args;
  return 6;
}

}  // namespace

const CommandEntry command_table[] = {
    {"PROBE", 1, Probe},
    {"INNER", 0, Inner},
};
const int command_count = 2;

namespace {

// Refusals are printed, so each case has a machine, on a temporary drive C.
class CommandLine : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KV_DRIVES", ("C=" + root_.string()).c_str(), 1);
    fresh();
  }
  static void fresh() {
    kv::Machine::resetForTesting();
    ran.clear();
    ran_args.clear();
  }

  kvtest::TempTree tree_{"kvcommandline"};
  const std::filesystem::path root_ = tree_.path();
};

TEST_F(CommandLine, FindsTheCommandAndHandsOnTheRest) {
  struct Case {
    const char* line;
    const char* command;  // "" when refused
    const char* args;
  };
  const Case cases[] = {
      {"PROBE C:\\WORK\\*.* A: /S", "PROBE", " C:\\WORK\\*.* A: /S"},
      {"  probe", "PROBE", ""},
      {"PROBE/S", "PROBE", "/S"},
      {"C:\\DOS\\PROBE A:", "PROBE", " A:"},  // by base name, whatever the path
      {"c:\\dos\\v5\\probe.com x", "PROBE", " x"},
      {"A:PROBE", "PROBE", ""},
      {"PROBE.EXE", "PROBE", ""},
      {"PROBE.TXT", "", ""},
      {"PROBES", "", ""},
      {"INNER one two", "INNER", " one two"},
      {"inner,x", "INNER", ",x"},
      {"C:\\INNER", "", ""},  // a built-in command is no file
      {"INNER.COM", "", ""},
      {"/S", "", ""},
      {"\\", "", ""},
      // Redirections are taken out of the line wherever they stand.
      {"PROBE X>C:\\OUT.TXT", "PROBE", " X"},
      {"PROBE >> C:\\OUT.TXT /S", "PROBE", "  /S"},
      {"INNER <C:\\IN.TXT Y", "INNER", "  Y"},
      {"PROBE < C:\\NONE.TXT", "", ""},  // a file not there: nothing runs
  };
  std::filesystem::create_directories(root_);
  { std::ofstream(root_ / "IN.TXT") << "y"; }
  for (const Case& c : cases) {
    fresh();
    int status = RunLine(c.line);
    EXPECT_EQ(ran, c.command) << c.line;
    EXPECT_EQ(ran_args, c.args) << c.line;
    if (*c.command == '\0') {
      EXPECT_EQ(status, 1) << c.line;
    } else {
      EXPECT_EQ(status, ran == "PROBE" ? 5 : 6) << c.line;
    }
  }
}

TEST_F(CommandLine, BlankLineRunsNothing) {
  EXPECT_EQ(RunLine(""), 0);
  EXPECT_EQ(RunLine(" \t "), 0);
  EXPECT_EQ(ran, "");
}

}  // namespace

// The prompt of kvcommand in a tmux pane, as a person meets it: Ctrl-C from
// the terminal cancels the line typed or stops the command that runs, and
// the interpreter goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/shell_output.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using kvtest::shellOutput;

class PromptPane : public testing::Test {
 protected:
  void SetUp() override {
    if (shellOutput("command -v tmux").empty()) {
      GTEST_SKIP() << "tmux is not installed";
    }
    dir_ = tree_.path();
    fs::create_directories(dir_ / "c");
    std::ofstream big(dir_ / "c" / "BIG.TXT", std::ios::binary);
    for (int line = 1; line <= 300000; line++) {
      big << line << "\r\n";
    }
    const std::string script =
        "env -u KV_KEYS -u KV_KEYS_FILE -u KV_MACHINE KV_DRIVES=C=" + (dir_ / "c").string() + " " +
        KV_BIN_DIR + "/kvcommand; echo $? > " + (dir_ / "status").string() + "; sleep 120";
    Tmux("-f /dev/null new-session -d -x 80 -y 30 -s kv '" + script + "'");
  }
  void TearDown() override {
    if (!dir_.empty()) {
      Tmux("kill-server 2>/dev/null");
    }
  }

  std::string Tmux(const std::string& arguments) {
    return shellOutput("tmux -S " + (dir_ / "s").string() + " " + arguments);
  }
  void Keys(const std::string& keys) { Tmux("send-keys -t kv " + keys); }
  std::string Pane() { return Tmux("capture-pane -p -t kv"); }
  // Waits up to five seconds for the pane to show text.
  bool Shows(const std::string& text) {
    for (int waited = 0; waited < 100; waited++) {
      if (Pane().find(text) != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits up to five seconds for the pane to no longer show text.
  bool Gone(const std::string& text) {
    for (int waited = 0; waited < 100; waited++) {
      if (Pane().find(text) == std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string Status() {
    for (int waited = 0; waited < 100 && !fs::exists(dir_ / "status"); waited++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(dir_ / "status");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  kvtest::TempTree tree_{"kvprompt"};
  fs::path dir_;  // set once tmux is found
};

TEST_F(PromptPane, CtrlCCancelsTheLineOrStopsTheCommandAndThePromptGoesOn) {
  ASSERT_TRUE(Shows("C:\\>")) << Pane();
  Keys("'DIR NOPE'");
  ASSERT_TRUE(Shows("C:\\>DIR NOPE"));
  Keys("C-c");
  ASSERT_TRUE(Shows("C:\\>DIR NOPE^C")) << Pane();
  Keys("VER Enter");
  ASSERT_TRUE(Shows("DOS Version")) << Pane();
  EXPECT_EQ(Pane().find("File not found"), std::string::npos) << "the line cancelled never ran";

  Keys("'TYPE BIG.TXT' Enter");
  ASSERT_TRUE(Gone("DOS Version")) << Pane();  // the lines are going by
  Keys("C-c");
  // ^C where the output stopped, then the prompt again.
  ASSERT_TRUE(Shows("^C")) << Pane();
  ASSERT_TRUE(Shows("\n\nC:\\>\n")) << Pane();
  EXPECT_EQ(Pane().find("300000"), std::string::npos) << "stopped before its end";

  Keys("EXIT Enter");
  EXPECT_EQ(Status(), "0\n");
}

}  // namespace

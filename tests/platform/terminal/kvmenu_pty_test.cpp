// KVMENU itself on a pseudo-terminal, for what tmux hides: signals at
// awkward moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/pty_harness.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Runs kvmenu on the harness's terminal in its own process group, so one
// kill reaches it and every program it started.
pid_t startKvmenu(const fs::path& drive) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());
    for (const char* name : {"KV_KEYS", "KV_KEYS_FILE", "KV_SCREEN_DUMP", "KV_MACHINE"}) {
      ::unsetenv(name);
    }
    ::setenv("KV_DRIVES", ("C=" + drive.string()).c_str(), 1);
    ::setenv("KV_PROGRAM_DIR", KV_BIN_DIR, 1);
    ::setenv("TERM", "xterm-256color", 1);
    ::execl(KV_BIN_DIR "/kvmenu", "kvmenu", nullptr);
    std::_Exit(127);
  }
  return pid;
}

bool terminalClaimed() {
  struct termios modes {};
  return ::tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
}

// The window changing size all the while the program ends: no signal
// handler may be left touching what the end has taken down.
TEST(KvmenuOnTerminal, WindowChangesWhileItEndsAreHarmless) {
  if (!fs::exists(KV_BIN_DIR "/kvmenu")) GTEST_SKIP() << "kvmenu is not built";
  const kvtest::TempTree tree("kvpty");
  const fs::path dir = tree.path();
  for (int attempt = 0; attempt < 12; ++attempt) {
    SCOPED_TRACE(attempt);
    const ptytest::PtyRun run = ptytest::runOnPty([&](ptytest::PtyChild& child) {
      ::signal(SIGTTOU, SIG_IGN);
      const pid_t kvmenu = startKvmenu(dir);
      using Clock = std::chrono::steady_clock;
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      while (!terminalClaimed() && Clock::now() < deadline) ::usleep(2000);
      ::usleep(200000);  // on to the function prompt
      child.type("\x1b");
      int status = 0;
      pid_t done = 0;
      while ((done = ::waitpid(kvmenu, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
        ::kill(-kvmenu, SIGWINCH);  // also the interpreter that clears the screen at the end
        ::usleep(1000);
      }
      if (done == 0) {
        ::kill(-kvmenu, SIGKILL);
        ::waitpid(kvmenu, &status, 0);
        child.report("hung");
        return;
      }
      child.report(WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                     : std::string("signal ") + strsignal(WTERMSIG(status)));
    });
    ASSERT_EQ(run.reports.size(), 1u) << run.status;
    ASSERT_EQ(run.reports[0], "status 0");
  }
}

}  // namespace

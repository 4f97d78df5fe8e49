// What the input tests share: a fresh machine with a key script, mouse
// driver calls, and running this test program as a child on a scenario.
#pragma once

// The run-time header comes first: gtest pulls in the host's <sys/stat.h>,
// whose macros would rename some of its members.
#include "platform/dos.h"
// Everything else.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/machine.h"

namespace inputtest {

inline void clearInputEnvironment() {
  for (const char* name : {"KV_KEYS", "KV_KEYS_FILE", "KV_MOUSE", "KV_SCREEN_DUMP", "KV_DRIVES"}) {
    ::unsetenv(name);
  }
}

class InputTest : public ::testing::Test {
 protected:
  void TearDown() override {
    kv::Machine::resetForTesting();
    clearInputEnvironment();
  }

  // A fresh machine playing the script; mouse false means KV_MOUSE=0.
  static kv::InputState& startMachine(const std::string& keys, bool mouse = true) {
    kv::Machine::resetForTesting();
    clearInputEnvironment();
    ::setenv("KV_KEYS", keys.c_str(), 1);
    if (!mouse) {
      ::setenv("KV_MOUSE", "0", 1);
    }
    return kv::machine().input;
  }
};

struct MouseReply {
  unsigned short ax, bx, cx, dx;
  bool operator==(const MouseReply&) const = default;
};

inline MouseReply mouse(unsigned short function, unsigned short bx = 0, unsigned short cx = 0,
                        unsigned short dx = 0) {
  dos::REGS in{};
  in.x.ax = function;
  in.x.bx = bx;
  in.x.cx = cx;
  in.x.dx = dx;
  dos::REGS out{};
  dos::int86(0x33, &in, &out);
  return {out.x.ax, out.x.bx, out.x.cx, out.x.dx};
}

inline std::ostream& operator<<(std::ostream& out, const MouseReply& reply) {
  return out << "{ax " << reply.ax << ", bx " << reply.bx << ", cx " << reply.cx << ", dx "
             << reply.dx << "}";
}

struct ChildResult {
  int status = -1;     // exit status, -1 when it did not exit normally
  std::string errors;  // what it wrote on standard error
};

// Runs this test program again as a child that plays one scenario of
// InputChild.Scenario, headless (standard input and output are not a
// terminal), with the given environment added. The child inherits this
// process's machine when one is made and KV_MACHINE names it.
inline ChildResult runScenario(const std::string& scenario,
                               const std::vector<std::pair<std::string, std::string>>& env) {
  int errors[2];
  if (::pipe(errors) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  pid_t child = ::fork();
  if (child == 0) {
    ::close(errors[0]);
    // dos.h and fcntl.h cannot meet: reopen through stdio, which keeps fds 0 and 1.
    if (std::freopen("/dev/null", "r", stdin) == nullptr ||
        std::freopen("/dev/null", "w", stdout) == nullptr) {
      ::_exit(98);
    }
    ::dup2(errors[1], STDERR_FILENO);
    ::setenv("KV_INPUT_SCENARIO", scenario.c_str(), 1);
    for (const auto& [name, value] : env) {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    const char* self = "/proc/self/exe";
    ::execl(self, self, "--gtest_filter=InputChild.Scenario", nullptr);
    ::_exit(99);
  }
  ::close(errors[1]);
  ChildResult result;
  char block[512];
  ssize_t count;
  while ((count = ::read(errors[0], block, sizeof block)) > 0) {
    result.errors.append(block, static_cast<std::size_t>(count));
  }
  ::close(errors[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace inputtest

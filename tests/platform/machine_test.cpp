/*
 * Checks that a forked and re-executed copy of the test binary shares one kv::Machine with its
 * parent. The first test sets a pixel and waits for the child, which runs the second test, reads
 * that pixel and sets another.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/machine.h"

namespace {

TEST(Machine, ChildSeesParentWritesAndParentSeesChildWrites) {
  kv::Machine::resetForTesting();
  auto& state = kv::machine();
  state.video.frame[10][20] = 7;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A program started by the parent attaches through KV_MACHINE.
    const char* self = "/proc/self/exe";
    ::execl(self, self, "--gtest_filter=MachineChild.*", nullptr);
    ::_exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A skipped child exits with 0 too, so this pixel is what proves WritesBack ran.
  EXPECT_EQ(state.video.frame[30][40], 9);
}

TEST(MachineChild, WritesBack) {
  if (std::getenv("KV_MACHINE") == nullptr) {
    GTEST_SKIP() << "runs as the child of ChildSeesParentWritesAndParentSeesChildWrites";
  }
  auto& machine = kv::Machine::instance();
  ASSERT_FALSE(machine.created());
  ASSERT_EQ(machine.state().video.frame[10][20], 7);
  machine.state().video.frame[30][40] = 9;
}

}  // namespace

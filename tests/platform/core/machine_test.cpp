#include "platform/core/machine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Waits for a child and gives its exit status, -1 when it did not exit.
int exitStatusOf(pid_t child) {
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// Starts this test program again on one MachineChild case; value names what
// KV_MACHINE holds in the child (nullptr: unset).
pid_t startChild(const char* filter, const char* value) {
  pid_t child = ::fork();
  if (child == 0) {
    if (value == nullptr) {
      ::unsetenv("KV_MACHINE");
    } else {
      ::setenv("KV_MACHINE", value, 1);
    }
    const char* self = "/proc/self/exe";
    ::execl(self, self, (std::string("--gtest_filter=") + filter).c_str(), nullptr);
    ::_exit(99);
  }
  return child;
}

TEST(Machine, ChildSeesParentWritesAndParentSeesChildWrites) {
  kv::Machine::resetForTesting();
  auto& state = kv::machine();
  state.video.frame[10][20] = 7;
  const std::string inherited = std::getenv("KV_MACHINE");
  // A program started by the parent attaches through KV_MACHINE.
  EXPECT_EQ(exitStatusOf(startChild("MachineChild.WritesBack", inherited.c_str())), 0);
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

TEST(Machine, ChildWithoutTheParentsMachineMakesAFreshOne) {
  kv::Machine::resetForTesting();
  auto& state = kv::machine();
  state.video.frame[10][20] = 7;
  // The parent's descriptor stays open in the child in every case.
  const char* notAMachine[] = {nullptr, "", "x", "3x", "-1", "0", "999"};
  for (const char* value : notAMachine) {
    EXPECT_EQ(exitStatusOf(startChild("MachineChild.IsFresh", value)), 0)
        << (value != nullptr ? value : "unset");
  }
  EXPECT_EQ(state.video.frame[30][40], 0);
}

TEST(MachineChild, IsFresh) {
  auto& machine = kv::Machine::instance();
  ASSERT_TRUE(machine.created());
  ASSERT_EQ(machine.state().video.frame[10][20], 0);
  machine.state().video.frame[30][40] = 9;
}

TEST(Machine, LockOfAProcessThatDiedHoldingItIsTakenOver) {
  kv::Machine::resetForTesting();
  kv::Machine& machine = kv::Machine::instance();
  pid_t child = ::fork();
  if (child == 0) {
    kv::Machine::Lock lock(machine);
    machine.state().video.frame[1][1] = 5;
    ::_exit(0);  // the lock is never released
  }
  ASSERT_EQ(exitStatusOf(child), 0);
  {
    kv::Machine::Lock lock(machine);
    kv::Machine::Lock again(machine);  // the same process may lock again
    EXPECT_EQ(machine.state().video.frame[1][1], 5);
  }
  // Released for good: another process gets it too.
  child = ::fork();
  if (child == 0) {
    kv::Machine::Lock lock(machine);
    ::_exit(0);
  }
  EXPECT_EQ(exitStatusOf(child), 0);
}

int hookPipe = -1;
void record(const char* mark) {
  if (::write(hookPipe, mark, 1) != 1) {
    ::_exit(98);
  }
}
void firstHook() { record("1"); }
void secondHook() { record("2"); }

TEST(Machine, EndHooksRunOnceLastRegisteredFirst) {
  enum class Ending { Exit, RunThenExit };
  for (Ending ending : {Ending::Exit, Ending::RunThenExit}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    pid_t child = ::fork();
    if (child == 0) {
      ::close(ends[0]);
      hookPipe = ends[1];
      kv::Machine::resetForTesting();
      kv::machine();
      kv::onProcessEnd(firstHook);
      kv::onProcessEnd(secondHook);
      if (ending == Ending::RunThenExit) {
        kv::runProcessEndHooks();
      }
      std::exit(0);
    }
    ::close(ends[1]);
    std::string ran;
    char c;
    while (::read(ends[0], &c, 1) == 1) {
      ran += c;
    }
    ::close(ends[0]);
    EXPECT_EQ(exitStatusOf(child), 0);
    EXPECT_EQ(ran, "21") << static_cast<int>(ending);
  }
}

// A program started with its standard streams closed: the machine must not
// take one of their numbers, or a message written there would land in it.
TEST(Machine, DescriptorIsNeverAStandardStream) {
  kv::Machine::resetForTesting();
  pid_t child = ::fork();
  if (child == 0) {
    kv::Machine::resetForTesting();
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    ::_exit(kv::Machine::instance().descriptor() > STDERR_FILENO ? 0 : 1);
  }
  EXPECT_EQ(exitStatusOf(child), 0);
}

}  // namespace

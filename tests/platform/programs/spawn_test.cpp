/*
 * Runs real child processes through dos::spawnl and dos::system and checks what comes back: exit
 * status, errno, and changes the child made to the shared machine. KVCHILD.EXE takes an action
 * word as its first argument and reports through its exit status or a file that linesOf reads;
 * COMMAND.COM stands for the interpreter, which dos::system also uses. Program names are looked up
 * in KV_PROGRAM_DIR and the interpreter is named by COMSPEC, so several tests change those
 * variables before starting anything. Drives are numbered from 1 for A, which makes C 3 and D 4.
 */
#include "programs_test_support.h"
// Everything else.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ProgramsSpawn : public programstest::ProgramsTest {
 protected:
  void SetUp() override {
    ProgramsTest::SetUp();
    kv::Machine::instance();
  }

  // A file that cannot be opened gives an empty list, so a child that wrote nothing fails the
  // comparison instead of stopping the test.
  std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(ProgramsSpawn, ChildChangesDriveAndDirectoryOfTheSharedMachine) {
  ASSERT_EQ(dos::_getdrive(), 3);
  // The last argument, "7", is the status the child is to exit with. The drive and directory it
  // chose stay in force after it ends, because they belong to the shared machine.
  int status =
      dos::spawnl(dos::P_WAIT, "KVCHILD.EXE", "KVCHILD.EXE", "cd", "D", "SUB", "7", nullptr);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(dos::_getdrive(), 4);
  char directory[68];
  ASSERT_NE(dos::getcwd(directory, sizeof directory), nullptr);
  EXPECT_STREQ(directory, "D:\\SUB");
}

TEST_F(ProgramsSpawn, ChildStartsOnTheParentsDrive) {
  ASSERT_EQ(dos::_chdrive(4), 0);
  // This child answers with its current drive number as its exit status, hence 4 for D and 3 for C
  // below.
  EXPECT_EQ(dos::spawnl(dos::P_WAIT, "KVCHILD.EXE", "KVCHILD.EXE", "drive", nullptr), 4);
  ASSERT_EQ(dos::_chdrive(3), 0);
  EXPECT_EQ(dos::spawnl(dos::P_WAIT, "KVCHILD.EXE", "KVCHILD.EXE", "drive", nullptr), 3);
}

TEST_F(ProgramsSpawn, ArgumentsAndEnvironmentArriveUnchanged) {
  fs::path out = root_ / "args.txt";
  ::unsetenv("COMSPEC");
  int status = dos::spawnl(dos::P_WAIT, "C:\\TOOLS\\KVCHILD.EXE", "KVCHILD.EXE", "write",
                           out.c_str(), "two words", "$(touch x)", "", nullptr);
  ASSERT_EQ(status, 0);
  // The last entry was not passed as an argument: it is the child's COMSPEC, which the test unset
  // and the run-time filled in with its default. The empty argument must survive as an empty line.
  std::vector<std::string> expected = {"KVCHILD.EXE", "write", out.string(),          "two words",
                                       "$(touch x)",  "",      "C:\\DOS\\COMMAND.COM"};
  EXPECT_EQ(linesOf(out), expected);
}

TEST_F(ProgramsSpawn, ProgramNamesMapByBaseNameInAnyCase) {
  for (const char* name :
       {"KVCHILD.EXE", "kvchild", "KvChild.Com", "C:\\X\\Y\\KVCHILD.EXE", "A:KVCHILD"}) {
    EXPECT_EQ(dos::spawnl(dos::P_WAIT, name, name, "cd", "D", "\\SUB", "5", nullptr), 5) << name;
  }
}

TEST_F(ProgramsSpawn, CommandComIsTheInterpreter) {
  EXPECT_EQ(dos::spawnl(dos::P_WAIT, "C:\\DOS\\COMMAND.COM", "COMMAND.COM", "/C", "FROB", nullptr),
            1);
  // The interpreter is a separate process, yet its drive change shows in the parent through the
  // shared machine.
  EXPECT_EQ(dos::spawnl(dos::P_WAIT, "COMMAND", "COMMAND", "/C", "D:", nullptr), 0);
  EXPECT_EQ(dos::_getdrive(), 4);
}

TEST_F(ProgramsSpawn, StartFailuresReturnMinusOneWithErrno) {
  struct Case {
    int mode;
    const char* name;
    int error;
  };
  const Case cases[] = {
      {dos::P_WAIT, "NOSUCH.EXE", ENOENT},
      {dos::P_WAIT, "KVCHILD.TXT", ENOENT},   // not a program extension
      {dos::P_WAIT, "KV CHILD.EXE", ENOENT},  // not a DOS name
      {dos::P_WAIT, "KVCHILD.EXE.EXE", ENOENT},
      {dos::P_WAIT, "KVCOMMAND.EXE", ENOENT},  // nine characters: no DOS name
      {dos::P_WAIT, "", ENOENT},
      {dos::P_WAIT, "C:\\TOOLS\\", ENOENT},
      {dos::P_WAIT, nullptr, EINVAL},
      {1, "KVCHILD.EXE", EINVAL},  // only waiting is supported
  };
  for (const Case& c : cases) {
    // Cleared so that a value left by the previous case cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(dos::spawnl(c.mode, c.name, "X", "drive", nullptr), -1) << (c.name ? c.name : "null");
    EXPECT_EQ(errno, c.error) << (c.name ? c.name : "null");
  }
}

TEST_F(ProgramsSpawn, NothingIsFoundOutsideTheProgramDirectory) {
  fs::create_directories(root_ / "empty");
  ::setenv("KV_PROGRAM_DIR", (root_ / "empty").c_str(), 1);
  errno = 0;
  EXPECT_EQ(dos::spawnl(dos::P_WAIT, "KVCHILD.EXE", "KVCHILD.EXE", "drive", nullptr), -1);
  EXPECT_EQ(errno, ENOENT);
  // A null line asks whether an interpreter can be found; 0 means no. CLS then fails too, since
  // even built-in commands need the interpreter program.
  EXPECT_EQ(dos::system(nullptr), 0);
  EXPECT_EQ(dos::system("CLS"), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(ProgramsSpawn, ChildKeepsOnlyTheStandardStreamsAndTheMachine) {
  // Descriptors without close-on-exec, as a program's launcher may leave them:
  // one numbered below the machine's (made while that number was taken), one above.
  kv::Machine::resetForTesting();
  // dup takes the lowest free number, so the machine's descriptor lands above the placeholder.
  // Once the placeholder is closed, the next dup fills the gap and gives a descriptor below the
  // machine's.
  int placeholder = ::dup(STDERR_FILENO);
  const int machine = kv::Machine::instance().descriptor();
  ::close(placeholder);
  int below = ::dup(STDERR_FILENO);
  int above = ::dup2(STDERR_FILENO, machine + 100);
  ASSERT_GE(below, 0);
  ASSERT_LT(below, machine);
  ASSERT_EQ(above, machine + 100);
  fs::path out = root_ / "fds.txt";
  int status = dos::spawnl(dos::P_WAIT, "KVCHILD.EXE", "KVCHILD.EXE", "fds", out.c_str(), nullptr);
  ::close(below);
  ::close(above);
  ASSERT_EQ(status, 0);
  // The machine's descriptor keeps its number in the child; both extra copies of stderr must be
  // gone.
  std::vector<std::string> expected = {"0", "1", "2", std::to_string(machine)};
  EXPECT_EQ(linesOf(out), expected);
}

TEST_F(ProgramsSpawn, ChildEndedBySignalIsNotMistakenForAnExitCode) {
  // A child killed by signal 9 is reported as 128 + 9 = 137, apart from the small codes the other
  // tests have their children return.
  EXPECT_EQ(dos::spawnl(dos::P_WAIT, "KVCHILD.EXE", "KVCHILD.EXE", "kill", nullptr), 128 + 9);
}

// A program ended by a signal ends the program it runs first, and waits for it.
TEST_F(ProgramsSpawn, EndingSignalsEndTheRunningChildFirst) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    const fs::path held = root_ / ("held" + std::to_string(signal));
    // Three processes take part: the test, this fork that acts as the running program, and the
    // KVCHILD it starts. The fork leaves through _exit so that it never goes on into the rest of
    // the test.
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
      dos::spawnl(dos::P_WAIT, "KVCHILD.EXE", "KVCHILD.EXE", "hold", held.c_str(), nullptr);
      ::_exit(0);
    }
    pid_t child = 0;
    // The child writes its process id to the held file once it runs. Until then the read fails and
    // child stays 0; 500 tries of 10 ms allow about 5 seconds.
    for (int waited = 0; waited < 500 && child == 0; ++waited) {
      std::ifstream(held) >> child;
      if (child == 0) ::usleep(10000);
    }
    ASSERT_GT(child, 0) << "the child never started";
    ASSERT_EQ(::kill(parent, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(parent, &status, 0), parent);
    // The program must die of the signal itself. A normal exit, such as the _exit(0) after spawnl,
    // would mean the signal was swallowed.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    // Signal 0 only asks whether the process exists. An ended child that nobody has waited for
    // would still be found, so ESRCH shows that it was both ended and reaped.
    const bool gone = ::kill(child, 0) != 0 && errno == ESRCH;
    EXPECT_TRUE(gone) << "the child outlived its parent";
    // A surviving child would otherwise keep running after the test has failed.
    if (!gone) ::kill(child, SIGKILL);
  }
}

TEST_F(ProgramsSpawn, SystemRunsOnlyTheInterpreterComspecNames) {
  struct Case {
    const char* comspec;
    bool found;
  };
  // Letter case and directory do not matter as long as the name is COMMAND.COM; the trailing
  // backslash in the seventh case makes it a directory and is refused.
  const Case cases[] = {
      {"C:\\DOS\\COMMAND.COM", true},
      {"c:\\dos\\command.com", true},
      {"C:\\COMMAND.COM", true},
      {"COMMAND.COM", true},
      {"/bin/sh", false},  // a host program is never run
      {"C:\\DOS\\CMD.EXE", false},
      {"C:\\DOS\\COMMAND.COM\\", false},
      {"", false},
  };
  for (const Case& c : cases) {
    ::setenv("COMSPEC", c.comspec, 1);
    errno = 0;
    EXPECT_EQ(dos::system(nullptr) != 0, c.found) << c.comspec;
    EXPECT_EQ(dos::system("CLS"), c.found ? 0 : -1) << c.comspec;
    if (!c.found) {
      EXPECT_EQ(errno, ENOENT) << c.comspec;
    }
  }
}

TEST_F(ProgramsSpawn, SystemStatusFollowsTheCommand) {
  struct Case {
    const char* line;
    int status;
  };
  // Blanks around a command, letter case and trailing arguments do not change the result, and an
  // empty line succeeds. A built-in given with a path or an extension is looked for as a program
  // and fails with 1.
  const Case cases[] = {
      {"CLS", 0},
      {"  cls  ", 0},
      {"Cls /X", 0},
      {"CLS;", 0},
      {"", 0},
      {"EXIT", 0},
      {"FROB", 1},
      {"CLSX", 1},
      {"C:\\DOS\\CLS", 1},  // a built-in command is
                            // no file
      {"CLS.COM", 1},
      {"D:", 0},
      {"d:  ", 0},
      {"Q:", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::system(c.line), c.status) << '"' << c.line << '"';
  }
}

TEST_F(ProgramsSpawn, SystemChangesTheDriveOfTheMachine) {
  ASSERT_EQ(dos::_getdrive(), 3);
  ASSERT_EQ(dos::system("D:"), 0);
  EXPECT_EQ(dos::_getdrive(), 4);
  ASSERT_EQ(dos::system("c:"), 0);
  EXPECT_EQ(dos::_getdrive(), 3);
}

TEST_F(ProgramsSpawn, SystemNeverHandsTheLineToAHostShell) {
  fs::path marker = root_ / "marker";
  for (const std::string& line :
       {"CLS && touch " + marker.string(), "FROB $(touch " + marker.string() + ")",
        "CLS; touch " + marker.string(), "`touch " + marker.string() + "`"}) {
    // The status is ignored because some of these lines may count as a valid CLS. What matters is
    // the marker file, which would exist if a shell had run the touch.
    dos::system(line.c_str());
    EXPECT_FALSE(fs::exists(marker)) << line;
  }
}

}  // namespace

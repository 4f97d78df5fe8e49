#include "command_test_support.h"
// The host's FAT tools after the test support, which brings the run-time header first.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/fat_tools.h"

extern char** environ;

namespace {

using commandtest::CommandTest;
namespace fs = std::filesystem;

// Machines of their own (kvcommand started without KV_MACHINE) on one diskette.
class DisketteSharing : public CommandTest {
 protected:
  // Starts kvcommand /C line as a machine of its own; its final screen goes to dump.
  pid_t StartMachine(const std::string& line, const fs::path& dump) {
    fs::create_directories(dump);
    std::vector<std::string> variables = {"KV_DRIVES=" + drives_, "KV_KEYS=FFFF",
                                          "KV_SCREEN_DUMP=" + dump.string()};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      std::string text = *variable;
      if (text.rfind("KV_MACHINE=", 0) != 0 && text.rfind("KV_DRIVES=", 0) != 0 &&
          text.rfind("KV_KEYS=", 0) != 0 && text.rfind("KV_SCREEN_DUMP=", 0) != 0) {
        variables.push_back(text);
      }
    }
    std::vector<char*> envp;
    for (std::string& text : variables) {
      envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    std::string program = std::string(KV_BIN_DIR) + "/kvcommand";
    char* argv[] = {const_cast<char*>("COMMAND.COM"), const_cast<char*>("/C"),
                    const_cast<char*>(line.c_str()), nullptr};
    pid_t child = -1;
    EXPECT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    return child;
  }

  static int Wait(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string FinalScreen(const fs::path& dump) {
    std::ifstream in(dump / "final.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Two machines copy at once, round after round, onto an emptied diskette:
  // each copy is whole, or its machine was told the diskette is in use (or,
  // coming second, that it is full) and nothing of it is there. contents
  // gives a file of the diskette, empty when it is not there.
  void CopyAtOnce(const std::function<void()>& empty, const std::function<std::string()>& checked,
                  const std::function<std::string(const std::string&)>& contents) {
    File("c/ONE.BIN", std::string(200000, '1'));
    File("c/TWO.BIN", std::string(200000, '2'));
    int inUse = 0;
    for (int round = 0; round < 16; ++round) {
      SCOPED_TRACE(round);
      empty();
      pid_t first = StartMachine("COPY C:\\ONE.BIN A:\\", Host("dump1"));
      pid_t second = StartMachine("COPY C:\\TWO.BIN A:\\", Host("dump2"));
      int statuses[] = {Wait(first), Wait(second)};
      const char* names[] = {"ONE.BIN", "TWO.BIN"};
      const char bytes[] = {'1', '2'};
      const fs::path dumps[] = {Host("dump1"), Host("dump2")};
      for (int i = 0; i < 2; ++i) {
        std::string screen = FinalScreen(dumps[i]);
        std::string copied = contents(names[i]);
        if (statuses[i] == 0) {
          EXPECT_TRUE(copied == std::string(200000, bytes[i]))
              << names[i] << ": " << copied.size() << " bytes, " << screen;
          continue;
        }
        EXPECT_TRUE(copied.empty()) << names[i] << ": " << copied.size() << " bytes";
        bool told = screen.find("Not ready error writing drive A") != std::string::npos;
        inUse += told ? 1 : 0;
        EXPECT_TRUE(told || screen.find("Insufficient disk space") != std::string::npos) << screen;
      }
      EXPECT_EQ(checked(), "");
    }
    // The two met on the diskette at least once.
    EXPECT_GT(inUse, 0);
  }
};

TEST_F(DisketteSharing, TwoMachinesCopyingOntoOneImage) {
  std::string image = fattools::makeImage(Host("disk.img").string(), "1440");
  drives_ = "C=" + Host("c").string() + ";A=image:" + image;
  CopyAtOnce([&] { fattools::run("mdel -i " + image + " '::*.BIN' 2>/dev/null; true"); },
             [&] { return fattools::check(image); },
             [&](const std::string& name) {
               int status = 0;
               std::string bytes =
                   fattools::run("mtype -i " + image + " ::" + name + " 2>/dev/null", &status);
               return status == 0 ? bytes : std::string();
             });
}

TEST_F(DisketteSharing, TwoMachinesCopyingOntoOneBoxDiskette) {
  drives_ = "C=" + Host("c").string() + ";A=floppy:360K:" + Host("a").string();
  // A 360K diskette holds one of the two only.
  CopyAtOnce(
      [&] {
        fs::remove(Host("a/DISK1/ONE.BIN"));
        fs::remove(Host("a/DISK1/TWO.BIN"));
      },
      [&] {
        return Exists("a/DISK1/ONE.BIN") && Exists("a/DISK1/TWO.BIN") ? "both on a 360K diskette"
                                                                      : "";
      },
      [&](const std::string& name) {
        return Exists("a/DISK1/" + name) ? Read("a/DISK1/" + name) : std::string();
      });
}

TEST_F(DisketteSharing, HostLockersAndMachinesKeepEachOtherOut) {
  std::string image = fattools::makeImage(Host("disk.img").string(), "1440");
  drives_ = "C=" + Host("c").string() + ";A=image:" + image;
  File("c/NEW.TXT", "new");
  File("hold.sh", "exec 9<\"$1\"; flock -n 9 || exit 7; touch \"$2\"; exec sleep 3");
  std::string flag = Host("locked").string();
  pid_t locker = ::fork();
  if (locker == 0) {
    ::execlp("sh", "sh", Host("hold.sh").c_str(), image.c_str(), flag.c_str(), nullptr);
    ::_exit(99);
  }
  while (!Exists("locked")) {
    ::usleep(1000);
  }
  pid_t refused = StartMachine("COPY C:\\NEW.TXT A:\\", Host("dump"));
  EXPECT_NE(Wait(refused), 0);
  EXPECT_NE(FinalScreen(Host("dump")).find("Not ready error writing drive A"), std::string::npos)
      << FinalScreen(Host("dump"));
  ::kill(locker, SIGKILL);
  Wait(locker);
  // Now this machine takes it, its programs share it, and the locker is kept out.
  Start();
  dos::find_t found{};
  EXPECT_EQ(dos::_dos_findfirst("A:\\*.*", 0, &found), 18u);  // an empty diskette
  EXPECT_EQ(Run("COPY C:\\NEW.TXT A:\\"), 0);
  int status = 0;
  fattools::run("flock -n " + image + " true", &status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(fattools::mtype(image, "::NEW.TXT"), "new");
}

}  // namespace

// KVMENU in its window on a display of its own (Xvfb): the CPU the whole
// program uses (every thread) while it waits at its main screen and the
// window shows nothing new (goal: none to speak of), and per key that moves
// the highlight of a list and is shown (goal: within 1 ms).
//
//   bench_window
//
// Needs Xvfb and xdotool; keys are sent by xdotool as a person types them.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Nanoseconds of CPU the process has used, all its threads together.
long long cpuNanoseconds(pid_t pid) {
  long long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* directory = ::opendir(tasks.c_str());
  if (directory == nullptr) return -1;
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    long long ran = 0;
    if (stat >> ran) total += ran;
  }
  ::closedir(directory);
  return total;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

int main() {
  if (run("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) {
    std::fprintf(stderr, "bench_window: needs Xvfb and xdotool\n");
    return 1;
  }
  char scratch[] = "/tmp/kvbenchwindow.XXXXXX";
  if (::mkdtemp(scratch) == nullptr) return 1;
  const std::string dir = scratch;
  run("mkdir -p " + dir + "/C/WORK " + dir + "/C/SAVE");
  const std::string display = ":" + std::to_string(90 + ::getpid() % 800);
  const pid_t server = ::fork();
  if (server == 0) {
    ::execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1380x1060x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  pause(1000);
  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("KV_DRIVES", ("C=" + dir + "/C").c_str(), 1);
  const pid_t kvmenu = ::fork();
  if (kvmenu == 0) {
    if (::chdir((dir + "/C").c_str()) != 0) ::_exit(127);
    ::execl(KV_BIN_DIR "/kvmenu", "kvmenu", "--window", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  pause(2000);
  const std::string tool = "xdotool ";
  run(tool + "mousemove 1300 1000");
  // Long enough for the program's polls to reach their longest waits.
  pause(4000);

  constexpr int kIdleSeconds = 10;
  const long long idleStart = cpuNanoseconds(kvmenu);
  pause(kIdleSeconds * 1000);
  const long long idle = cpuNanoseconds(kvmenu) - idleStart;
  std::printf("at rest: %.3f ms of CPU in %d s (%.4f%% of one core)\n", idle / 1e6, kIdleSeconds,
              idle / 1e7 / kIdleSeconds);

  // The File Dir function's directory list: C:\, C:\SAVE, C:\WORK.
  run(tool + "type 4");
  pause(1000);
  constexpr int kKeys = 100;
  const long long keysStart = cpuNanoseconds(kvmenu);
  for (int i = 0; i < kKeys; i += 2) {
    run(tool + "key Down");
    pause(100);
    run(tool + "key Up");
    pause(100);
  }
  const long long keys = cpuNanoseconds(kvmenu) - keysStart;
  std::printf("a key shown: %.3f ms of CPU on average (%d keys)\n", keys / 1e6 / kKeys, kKeys);

  ::kill(kvmenu, SIGTERM);
  ::waitpid(kvmenu, nullptr, 0);
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  run("rm -rf " + dir);
  return 0;
}

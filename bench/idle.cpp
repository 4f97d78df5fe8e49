// CPU used by a program idling in a loop of kbhit and mouse function 3 on a
// live terminal that sends nothing. The goal: under 1% of one core.
//
// The idling process gets a pseudo-terminal as its standard input and output,
// so the machine is live (not headless) and every wait goes to the terminal.

// The run-time header comes first: the host's <fcntl.h> macros would rename
// some of its members.
#include "platform/dos.h"
// Everything else.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double kIdleSeconds = 5.0;
constexpr double kGoalPercent = 1.0;

// The program's side: wait for a key or a button, as the menus do, until time is up.
[[noreturn]] void idle(int reportFd) {
  dos::REGS regs{};
  regs.x.ax = 0;
  dos::int86(0x33, &regs, &regs);
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration<double>(kIdleSeconds);
  unsigned long polls = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (dos::kbhit()) {
      dos::getch();
    }
    regs.x.ax = 3;
    dos::int86(0x33, &regs, &regs);
    ++polls;
  }
  std::string report = std::to_string(polls) + "\n";
  if (::write(reportFd, report.data(), report.size()) < 0) {
    std::exit(4);
  }
  std::exit(0);
}

[[noreturn]] void startIdler(const char* terminalName, int reportFd) {
  ::setsid();
  int terminal = ::open(terminalName, O_RDWR);
  if (terminal < 0) {
    std::perror(terminalName);
    std::_Exit(5);
  }
  ::dup2(terminal, STDIN_FILENO);
  ::dup2(terminal, STDOUT_FILENO);
  ::close(terminal);
  for (const char* name : {"KV_KEYS", "KV_KEYS_FILE", "KV_MACHINE", "KV_SCREEN_DUMP", "KV_MOUSE"}) {
    ::unsetenv(name);
  }
  ::setenv("TERM", "xterm-256color", 1);
  idle(reportFd);
}

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

int main() {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("pseudo-terminal");
    return 2;
  }
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 80;
  ::ioctl(master, TIOCSWINSZ, &size);
  const std::string terminalName = ::ptsname(master);
  int report[2];
  if (::pipe(report) != 0) {
    std::perror("pipe");
    return 2;
  }

  pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    ::close(report[0]);
    startIdler(terminalName.c_str(), report[1]);
  }
  ::close(report[1]);

  // Take what the idler draws, so its writes never block; send it nothing.
  int status = 0;
  rusage usage{};
  char drained[4096];
  for (;;) {
    pollfd output{master, POLLIN, 0};
    if (::poll(&output, 1, 100) > 0 && ::read(master, drained, sizeof drained) <= 0) {
      ::usleep(10000);  // the slave side is closed for now
    }
    pid_t done = ::wait4(child, &status, WNOHANG, &usage);
    if (done == child) {
      break;
    }
  }
  char polls[32] = {0};
  ssize_t length = ::read(report[0], polls, sizeof polls - 1);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || length <= 0) {
    std::fprintf(stderr, "the idling process failed (status %d)\n", status);
    return 2;
  }

  const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  const double percent = 100.0 * cpu / kIdleSeconds;
  std::printf("idle loop of kbhit and mouse function 3, %.0f s on a silent terminal:\n",
              kIdleSeconds);
  std::printf("  CPU %.1f ms (user %.1f, system %.1f) = %.2f%% of one core, %lu polls\n",
              cpu * 1000.0, seconds(usage.ru_utime) * 1000.0, seconds(usage.ru_stime) * 1000.0,
              percent, std::strtoul(polls, nullptr, 10));
  std::printf("  goal under %.0f%%: %s\n", kGoalPercent, percent < kGoalPercent ? "met" : "MISSED");
  return percent < kGoalPercent ? 0 : 1;
}

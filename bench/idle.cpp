// A program idling in a loop of kbhit and mouse function 3 on a live
// terminal, as the menus wait: the CPU it uses while the terminal sends
// nothing (goal: under 0.1% of one core), then the delay from a key or a
// click written to the terminal's input to the poll that sees it (goal:
// within a frame, 16 ms), each after a pause long enough for the loop to
// have settled into its longest waits; and how soon what the program
// writes after a key shows while it no longer polls (as when it runs a
// command), which the background presenter sends.
//
//   bench_idle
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kIdleSeconds = 10.0;
constexpr double kGoalPercent = 0.1;
constexpr double kGoalDelayMs = 16.0;
constexpr int kProbes = 8;  // keys, then as many clicks

long long nanosecondsNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);  // every thread, the background presenter's too
  auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void send(int fd, const std::string& line) {
  if (::write(fd, line.data(), line.size()) < 0) std::_Exit(4);
}

// The program's side: wait for a key or a button, as the menus do. Reports
// the CPU of the silent part, then the moment each key or click is seen.
[[noreturn]] void idle(int reportFd) {
  dos::REGS regs{};
  regs.x.ax = 0;
  dos::int86(0x33, &regs, &regs);
  regs.x.ax = 3;
  dos::int86(0x33, &regs, &regs);  // the terminal set up before the clock starts
  const double cpuBefore = cpuSeconds();
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(kIdleSeconds);
  unsigned long polls = 0;
  bool reported = false;
  for (;;) {
    if (!reported && Clock::now() >= end) {
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      send(reportFd, "idle " + std::to_string(cpuSeconds() - cpuBefore) + " " +
                         std::to_string(elapsed) + " " + std::to_string(polls) + "\n");
      reported = true;
    }
    if (dos::kbhit()) {
      const long long seen = nanosecondsNow();
      const int key = dos::getch();
      if (key == 'q') break;
      if (key == 'o') {
        dos::printf("WORKING\n");
        ::usleep(1000000);  // busy elsewhere: no poll presents it
        continue;
      }
      send(reportFd, "key " + std::to_string(seen) + "\n");
    }
    regs.x.ax = 3;
    dos::int86(0x33, &regs, &regs);
    if (regs.x.bx != 0) send(reportFd, "click " + std::to_string(nanosecondsNow()) + "\n");
    ++polls;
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

// Reads what the idler draws (so its writes never block) and its report
// lines, for up to waitMs; returns the next whole report line, or "".
class Watcher {
 public:
  Watcher(int master, int report) : master_(master), report_(report) {}
  // Reads what the idler draws until text appears in it; false after waitMs.
  bool waitForOutput(const std::string& text, int waitMs) {
    std::string shown;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (shown.find(text) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      pollfd fd{master_, POLLIN, 0};
      if (::poll(&fd, 1, 10) <= 0) continue;
      char bytes[4096];
      const ssize_t count = ::read(master_, bytes, sizeof bytes);
      if (count > 0) shown.append(bytes, static_cast<std::size_t>(count));
    }
    return true;
  }
  std::string nextLine(int waitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      const std::size_t newline = pending_.find('\n');
      if (newline != std::string::npos) {
        std::string line = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return "";
      pollfd fds[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
      if (::poll(fds, 2, static_cast<int>(left)) <= 0) continue;
      char bytes[4096];
      if (fds[0].revents & POLLIN) {
        if (::read(master_, bytes, sizeof bytes) < 0) ::usleep(1000);
      }
      if (fds[1].revents & (POLLIN | POLLHUP)) {
        const ssize_t count = ::read(report_, bytes, sizeof bytes);
        if (count <= 0) return "";
        pending_.append(bytes, static_cast<std::size_t>(count));
      }
    }
  }

 private:
  int master_;
  int report_;
  std::string pending_;
};

struct Delays {
  std::vector<double> ms;
  double mean() const {
    double sum = 0;
    for (double d : ms) sum += d;
    return ms.empty() ? 0 : sum / static_cast<double>(ms.size());
  }
  double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Writes bytes to the idler's terminal after a pause and waits for the idler
// to say it saw them; the delay in milliseconds, or -1.
double probe(int master, Watcher& watcher, const std::string& bytes, const char* seenAs,
             int pauseMs) {
  watcher.nextLine(pauseMs);  // nothing is expected meanwhile: just drain
  const long long sent = nanosecondsNow();
  if (::write(master, bytes.data(), bytes.size()) < 0) return -1;
  const std::string line = watcher.nextLine(2000);
  if (line.rfind(seenAs, 0) != 0) return -1;
  return static_cast<double>(std::atoll(line.c_str() + std::string(seenAs).size()) - sent) / 1e6;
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

  Watcher watcher(master, report[0]);
  const std::string idleLine = watcher.nextLine(static_cast<int>(kIdleSeconds * 1000) + 5000);
  double cpu = 0, elapsed = 0;
  unsigned long polls = 0;
  if (std::sscanf(idleLine.c_str(), "idle %lf %lf %lu", &cpu, &elapsed, &polls) != 3) {
    std::fprintf(stderr, "the idling process did not report\n");
    ::kill(child, SIGKILL);
    return 2;
  }
  Delays keys, clicks;
  for (int i = 0; i < kProbes; ++i) {
    // Pauses of 0.5 to 2.2 s: the loop back in its longest waits, or on the way there.
    const int pause = 500 + 250 * (i % 8);
    keys.ms.push_back(probe(master, watcher, "k", "key ", pause));
  }
  for (int i = 0; i < kProbes; ++i) {
    const int pause = 500 + 250 * (i % 8);
    clicks.ms.push_back(probe(master, watcher, "\x1b[<0;40;15M\x1b[<0;40;15m", "click ", pause));
  }
  watcher.nextLine(1500);
  const long long keyed = nanosecondsNow();
  if (::write(master, "o", 1) < 0) return 2;
  const bool outputShown = watcher.waitForOutput("WORKING", 3000);
  const double outputMs = static_cast<double>(nanosecondsNow() - keyed) / 1e6;
  watcher.nextLine(1200);
  if (::write(master, "q", 1) < 0) return 2;
  int status = 0;
  for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
    watcher.nextLine(10);
    if (waited > 500) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
  }
  const bool probesSeen =
      std::none_of(keys.ms.begin(), keys.ms.end(), [](double d) { return d < 0; }) &&
      std::none_of(clicks.ms.begin(), clicks.ms.end(), [](double d) { return d < 0; });
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !probesSeen || !outputShown) {
    std::fprintf(stderr, "the idling process failed (status %d)\n", status);
    return 2;
  }

  const double percent = 100.0 * cpu / elapsed;
  std::printf("idle loop of kbhit and mouse function 3 on a silent terminal, %.1f s:\n", elapsed);
  std::printf("  CPU %.2f ms = %.3f%% of one core (goal under %.1f%%: %s), %lu polls\n",
              cpu * 1000.0, percent, kGoalPercent, percent < kGoalPercent ? "met" : "MISSED",
              polls);
  const double worst = std::max(keys.worst(), clicks.worst());
  std::printf(
      "  key written to the terminal until kbhit sees it:      mean %.2f ms, worst %.2f ms\n",
      keys.mean(), keys.worst());
  std::printf(
      "  click written to the terminal until function 3 sees it: mean %.2f ms, worst %.2f ms\n",
      clicks.mean(), clicks.worst());
  std::printf("  goal within %.0f ms: %s\n", kGoalDelayMs,
              worst <= kGoalDelayMs ? "met" : "MISSED");
  std::printf("  a key, then output written without polling, until it shows: %.1f ms\n", outputMs);
  return percent < kGoalPercent && worst <= kGoalDelayMs ? 0 : 1;
}

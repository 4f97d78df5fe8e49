// Wall-clock timing shared by the plain timing benchmarks: the median of
// repeated runs, and host commands run to compare against.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace timing {

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds one call of work takes.
template <typename Work>
double ElapsedMs(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Median milliseconds of runs calls of work, each after prepare (not timed).
inline double MedianMs(int runs, const std::function<void()>& prepare,
                       const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; i++) {
    prepare();
    times.push_back(ElapsedMs(work));
  }
  return Median(times);
}

// Runs a host command with its output discarded and waits for it; true when
// it ran and exited with status 0.
inline bool RunQuietly(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  bool succeeded = false;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    succeeded = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  posix_spawn_file_actions_destroy(&actions);
  return succeeded;
}

// What one whole run of a host command took: wall milliseconds and the peak
// memory of the largest process among it and those it waited for.
struct Run {
  double ms = 0;
  long peakKb = 0;
  bool succeeded = false;
};

// Runs the command (output discarded) from a process of its own, so the
// peak memory counts this command's processes alone.
inline Run RunMeasured(const std::vector<std::string>& argv) {
  int report[2];
  if (::pipe(report) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t helper = ::fork();
  if (helper == 0) {
    ::close(report[0]);
    Run run;
    run.succeeded = RunQuietly(argv);
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    run.peakKb = usage.ru_maxrss;
    ssize_t written = ::write(report[1], &run, sizeof run);
    ::_exit(written == static_cast<ssize_t>(sizeof run) ? 0 : 1);
  }
  ::close(report[1]);
  Run run;
  if (helper < 0 || ::read(report[0], &run, sizeof run) != static_cast<ssize_t>(sizeof run)) {
    run = Run{};
  }
  ::close(report[0]);
  if (helper > 0) ::waitpid(helper, nullptr, 0);
  run.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return run;
}

}  // namespace timing

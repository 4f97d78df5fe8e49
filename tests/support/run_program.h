// Runs one of the built programs as a child, for the tests that drive the
// real programs, and waits for its end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

struct ProgramRun {
  std::string called;             // its argv[0]; empty: its path
  std::vector<std::string> args;  // after argv[0]
  // Over this process's variables, of which the KV_ ones are dropped so a
  // run sees only the machine it is given, and the display, so a run opens
  // no window unless given one.
  std::map<std::string, std::string> env;
  bool keep_machine = false;  // KV_MACHINE kept: it runs on this process's machine
  std::string stdin_path;     // empty: /dev/null
  std::string stdout_path;    // empty: /dev/null
  std::string stderr_path;    // empty: /dev/null
  std::string directory;      // where it starts; empty: here
};

// Runs KV_BIN_DIR/name (or name itself when it is an absolute path) to its
// end, killed with all it started when it takes over 60 seconds (a test must
// not hang); its exit status, -1 when it did not exit normally.
inline int RunProgram(const std::string& name, const ProgramRun& run) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; e++) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    if (entry.rfind("KV_", 0) == 0 && !(run.keep_machine && entry.rfind("KV_MACHINE=", 0) == 0))
      continue;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [variable, value] : run.env) vars[variable] = value;
  std::vector<std::string> entries;
  for (const auto& [variable, value] : vars) entries.push_back(variable + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string program = name[0] == '/' ? name : std::string(KV_BIN_DIR) + "/" + name;
  std::vector<std::string> words = {run.called.empty() ? program : run.called};
  words.insert(words.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, 0, run.stdin_path.empty() ? "/dev/null" : run.stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1,
                                   run.stdout_path.empty() ? "/dev/null" : run.stdout_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (run.stderr_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, run.stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!run.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, run.directory.c_str());
  }
  // A group of its own, so that a program it started and that hangs is
  // killed with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return -1;

  int wstatus = 0;
  for (int waited_ms = 0;; waited_ms += 10) {
    if (waitpid(pid, &wstatus, WNOHANG) == pid) break;
    if (waited_ms > 60000) {
      kill(-pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      break;
    }
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

}  // namespace testsupport

#include "run_tally.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <map>

extern char** environ;

namespace tallytest {

TallyRun RunTally(const std::vector<std::string>& args, const std::string& drives,
                  const std::string& keys, const session::TempTree& scratch, bool mouse) {
  TallyRun run;
  run.dump_dir = scratch.dir("dump");

  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; e++) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq == std::string::npos || entry.rfind("KV_", 0) == 0) continue;
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  vars["KV_KEYS"] = keys;
  vars["KV_SCREEN_DUMP"] = run.dump_dir;
  vars["KV_DRIVES"] = drives;
  if (!mouse) vars["KV_MOUSE"] = "0";
  std::vector<std::string> entries;
  for (const auto& [name, value] : vars) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string program = std::string(KV_BIN_DIR) + "/kvtally";
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;

  int wstatus = 0;
  for (int waited_ms = 0;; waited_ms += 10) {
    if (waitpid(pid, &wstatus, WNOHANG) == pid) break;
    if (waited_ms > 60000) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      break;
    }
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  run.screen = session::ReadScreen(run.dump_dir, "01");
  return run;
}

}  // namespace tallytest

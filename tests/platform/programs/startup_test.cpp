// The start-up code takes the machine's options off the command line, and
// with them and the environment decides between a window and the terminal.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/presentation.h"
#include "platform/dos.h"

namespace {

// Sets variables for one test and puts them back after it.
class Variables {
 public:
  ~Variables() {
    for (const auto& [name, value] : saved_) {
      if (value.has_value) {
        ::setenv(name.c_str(), value.text.c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, {old != nullptr, old != nullptr ? old : ""}});
    if (value != nullptr) {
      ::setenv(name.c_str(), value, 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  struct Saved {
    bool has_value;
    std::string text;
  };
  std::vector<std::pair<std::string, Saved>> saved_;
};

// What it is asked stays for the life of the process: so a process of its own.
void TakeOptionsAndAnswer() {
  std::string words[] = {"kvtally", "--window", "--window", "A", "--window", "7"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(argv.size()) - 1;
  dos::startup(&argc, argv.data());
  // The program's own arguments stay as they are, a later --window with them.
  const bool taken = argc == 4 && std::string(argv[0]) == "kvtally" &&
                     std::string(argv[1]) == "A" && std::string(argv[2]) == "--window" &&
                     std::string(argv[3]) == "7" && argv[4] == nullptr;
  Variables variables;
  variables.set("KV_KEYS", nullptr);
  variables.set("KV_KEYS_FILE", nullptr);
  variables.set("KV_PRESENT", nullptr);
  const bool asked = kv::windowWanted();
  variables.set("KV_PRESENT", "terminal");
  const bool keptAtTheTerminal = !kv::windowWanted();
  variables.set("KV_PRESENT", nullptr);
  variables.set("KV_KEYS", "x");
  const bool neverForAScript = !kv::windowWanted();
  std::exit((taken ? 0 : 1) | (asked ? 0 : 2) | (keptAtTheTerminal ? 0 : 4) |
            (neverForAScript ? 0 : 8));
}

TEST(Startup, TakesLeadingWindowOptionsAndLeavesTheRest) {
  EXPECT_EXIT(TakeOptionsAndAnswer(), ::testing::ExitedWithCode(0), "");
}

TEST(Startup, KvPresentAsksForTheWindow) {
  Variables variables;
  variables.set("KV_KEYS", nullptr);
  variables.set("KV_KEYS_FILE", nullptr);
  variables.set("KV_PRESENT", "window");
  EXPECT_TRUE(kv::windowWanted());
  variables.set("KV_KEYS_FILE", "/dev/null");
  EXPECT_FALSE(kv::windowWanted());
}

}  // namespace

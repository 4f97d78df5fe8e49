// What the command tests share: a machine on temporary drives (C: a hard
// disk, A: and B: boxes of diskettes), kvcommand /C run on it, and the host
// files behind the drives.
#pragma once

// The run-time header comes first: gtest pulls in the host's <sys/stat.h>,
// whose macros would rename some of its members.
#include "platform/dos.h"
// Everything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/support/temp_tree.h"

namespace commandtest {

namespace fs = std::filesystem;

// One host file or directory as a test compares it.
struct HostEntry {
  bool directory = false;
  std::string bytes;
  long long modified = 0;   // seconds, files only
  unsigned attributes = 0;  // as DOS reads them: read-only, hidden, system, archive
  bool operator==(const HostEntry&) const = default;
};
void PrintTo(const HostEntry& entry, std::ostream* out);
using HostTree = std::map<std::string, HostEntry>;  // by path below the top

class CommandTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The drive map; change it before the first Start or Run.
  std::string drives_;

  // Makes the machine with the keys the commands will read, in order.
  void Start(const std::string& keys = "");
  // Runs kvcommand /C line on the machine; its exit status.
  int Run(const std::string& line);

  // The text screen: rows, trailing blanks dropped, and all of it joined.
  static std::string Row(int row);
  static std::string Screen();

  fs::path Host(const std::string& relative) const { return root_ / relative; }
  void File(const std::string& relative, const std::string& bytes) const;
  void Dir(const std::string& relative) const;
  // Local time "1991-03-14 09:26:54".
  void Stamp(const std::string& relative, const char* local_time) const;
  void Attributes(const std::string& relative, unsigned bits) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const { return fs::exists(Host(relative)); }
  HostTree Tree(const std::string& relative) const;

  // Made afresh by each SetUp, so that a case may start over.
  std::optional<kvtest::TempTree> tree_;
  fs::path root_;
};

}  // namespace commandtest

/*
 * Runs command lines through kvcommand, as a child process, on temporary host directories behind
 * the drives C:, A: and B:. SetUp lays out the directories and the drive map, a case adds its
 * files and may change drives_, and Start, called directly or by the first Run, hands map and keys
 * over in the environment, which the child inherits. Row and Screen read the text screen of the
 * machine in the test's own process; Read and Tree go straight to the host files.
 */
#include "command_test_support.h"
// Everything else.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/core/machine.h"

extern char** environ;

namespace commandtest {

void CommandTest::SetUp() {
  kv::Machine::resetForTesting();
  root_ = tree_.emplace("kvcommand").path();
  fs::create_directories(root_ / "c");
  fs::create_directories(root_ / "a" / "DISK1");
  fs::create_directories(root_ / "b" / "DISK1");
  drives_ = "C=" + (root_ / "c").string() + ";A=floppy:360K:" + (root_ / "a").string() +
            ";B=floppy:360K:" + (root_ / "b").string();
  ::setenv("KV_PROGRAM_DIR", KV_BIN_DIR, 1);
  ::setenv("COMSPEC", "C:\\DOS\\COMMAND.COM", 1);
  ::unsetenv("KV_SCREEN_DUMP");
}

void CommandTest::TearDown() {
  ::unsetenv("KV_KEYS");
  ::unsetenv("KV_DRIVES");
  // The machine is dropped while the directories behind its drives are still there.
  kv::Machine::resetForTesting();
  tree_.reset();
}

void CommandTest::Start(const std::string& keys) {
  ::setenv("KV_DRIVES", drives_.c_str(), 1);
  ::setenv("KV_KEYS", keys.c_str(), 1);
  kv::Machine::instance();
}

int CommandTest::Run(const std::string& line) {
  // With KV_MACHINE set, Start is skipped, so a change to drives_ comes too late by then, and a
  // case that needs keys must call Start before its first Run.
  if (std::getenv("KV_MACHINE") == nullptr) {
    Start();
  }
  std::string program = std::string(KV_BIN_DIR) + "/kvcommand";
  char* argv[] = {const_cast<char*>("COMMAND.COM"), const_cast<char*>("/C"),
                  const_cast<char*>(line.c_str()), nullptr};
  pid_t child = 0;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    return -1;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CommandTest::Row(int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) {
    text += static_cast<char>(kv::machine().video.text[row][column] & 0xFF);
  }
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the text comes out empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string CommandTest::Screen() {
  std::string text;
  for (int row = 0; row < 25; ++row) {
    text += Row(row) + "\n";
  }
  return text;
}

void CommandTest::File(const std::string& relative, const std::string& bytes) const {
  fs::create_directories(Host(relative).parent_path());
  std::ofstream(Host(relative), std::ios::binary) << bytes;
}

void CommandTest::Dir(const std::string& relative) const { fs::create_directories(Host(relative)); }

void CommandTest::Stamp(const std::string& relative, const char* local_time) const {
  std::tm local{};
  ::strptime(local_time, "%Y-%m-%d %H:%M:%S", &local);
  // -1 lets mktime work out whether summer time held on that date.
  local.tm_isdst = -1;
  timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&local), 0}};
  ::utimensat(AT_FDCWD, Host(relative).c_str(), times, 0);
}

void CommandTest::Attributes(const std::string& relative, unsigned bits) const {
  char text[16];
  // Bit 0, read-only, is kept as a missing write permission instead: 0x07 stores "0x6". The
  // attribute is written first, since setting it needs a writable file.
  std::snprintf(text, sizeof text, "0x%x", bits & ~1u);
  ::setxattr(Host(relative).c_str(), "user.DOSATTRIB", text, std::strlen(text), 0);
  if ((bits & 1u) != 0) {
    fs::permissions(Host(relative), fs::perms::owner_write, fs::perm_options::remove);
  }
}

std::string CommandTest::Read(const std::string& relative) const {
  std::ifstream in(Host(relative), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void PrintTo(const HostEntry& entry, std::ostream* out) {
  if (entry.directory) {
    *out << "<DIR> attributes " << entry.attributes;
    return;
  }
  *out << entry.bytes.size() << " bytes \"" << entry.bytes.substr(0, 16) << "\" modified "
       << entry.modified << " attributes " << entry.attributes;
}

HostTree CommandTest::Tree(const std::string& relative) const {
  HostTree tree;
  fs::path top = Host(relative);
  for (const auto& item : fs::recursive_directory_iterator(top)) {
    HostEntry entry;
    std::string path = fs::relative(item.path(), top).string();
    entry.directory = item.is_directory();
    char text[32] = {};
    ssize_t length = ::getxattr(item.path().c_str(), "user.DOSATTRIB", text, sizeof text - 1);
    // Keeps hidden, system and archive (0x02, 0x04, 0x20), or 0 where the host attribute is
    // missing. Files get bit 0 from the write permission below, so 0x21 set by Attributes reads
    // back as 0x21.
    entry.attributes = length > 0 ? std::strtoul(text, nullptr, 16) & 0x26u : 0;
    if (!entry.directory) {
      entry.bytes = Read((fs::path(relative) / path).string());
      struct ::stat info {};
      ::stat(item.path().c_str(), &info);
      entry.modified = info.st_mtim.tv_sec;
      entry.attributes |= (info.st_mode & S_IWUSR) != 0 ? 0u : 1u;
    }
    tree[path] = entry;
  }
  return tree;
}

}  // namespace commandtest

// What the DOS drive tests share: a fresh machine over temporary drives, and
// host-side helpers to lay out and inspect the files behind them.
#pragma once

// The run-time header comes first: the host's <sys/stat.h> and <fcntl.h>,
// which gtest and the helpers pull in, define macros that clash with its names.
#include "platform/dos.h"

namespace dosfstest {

constexpr int kOpenRead = dos::O_RDONLY;
constexpr int kOpenWrite = dos::O_WRONLY;
constexpr int kOpenReadWrite = dos::O_RDWR;
constexpr int kOpenCreate = dos::O_CREAT;
constexpr int kOpenTruncate = dos::O_TRUNC;
constexpr int kOpenExclusive = dos::O_EXCL;
constexpr int kOpenAppend = dos::O_APPEND;
constexpr int kOpenBinary = dos::O_BINARY;
constexpr int kOpenText = dos::O_TEXT;
constexpr int kPermitRead = dos::S_IREAD;
constexpr int kPermitWrite = dos::S_IWRITE;

// dos::stat's time members share their names with host macros.
inline long statSize(const struct dos::stat& status) { return status.st_size; }
inline long statModified(const struct dos::stat& status) { return status.st_mtime; }
inline unsigned statMode(const struct dos::stat& status) { return status.st_mode; }

}  // namespace dosfstest

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "tests/support/temp_tree.h"

namespace dosfstest {

namespace fs = std::filesystem;

class DosDrivesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    kv::Machine::resetForTesting();
    ::unsetenv("KV_DRIVES");
  }

  // A host path inside this test's directory, its directories made.
  std::string host(const std::string& relative) const { return root_ + "/" + relative; }

  std::string makeDirectory(const std::string& relative) const {
    fs::create_directories(host(relative));
    return host(relative);
  }

  void writeHostFile(const std::string& relative, std::size_t bytes, char fill = 'x') const {
    fs::create_directories(fs::path(host(relative)).parent_path());
    std::ofstream(host(relative), std::ios::binary) << std::string(bytes, fill);
  }

  std::string readHostFile(const std::string& relative) const {
    std::ifstream in(host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool hostExists(const std::string& relative) const {
    return fs::exists(fs::symlink_status(host(relative)));
  }

  // Starts a fresh machine on the given KV_DRIVES text.
  void startMachine(const std::string& drives) {
    kv::Machine::resetForTesting();
    ::setenv("KV_DRIVES", drives.c_str(), 1);
    kv::machine();
  }

  // C: a hard disk, A: a 1.44M drive with one diskette, B: a 720K drive.
  void startStandardDrives() {
    makeDirectory("c");
    makeDirectory("boxa/DISK01");
    makeDirectory("boxb/DISK01");
    startMachine("C=" + host("c") + ";A=floppy:1.44M:" + host("boxa") +
                 ";B=floppy:720K:" + host("boxb"));
  }

  kvtest::TempTree tree_{"kvdosfs"};
  const std::string root_ = tree_.path();
};

}  // namespace dosfstest

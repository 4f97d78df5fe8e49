// The tests' temporary directory: made fresh under the host's temporary
// directory and removed, with whatever the test left in it, when it goes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

namespace kvtest {

class TempTree {
 public:
  explicit TempTree(const std::string& prefix = "kvtest") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a temporary directory " << pattern;
      return;
    }
    path_ = pattern;
  }
  ~TempTree() {
    if (path_.empty()) return;
    // Read-only files and directories a test made must not stop the clean-up.
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& path() const { return path_; }

  // The host path of relative, its directories made.
  std::string dir(const std::string& relative) const {
    const std::filesystem::path made = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(made);
    return made.string();
  }
  void file(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path made = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(made.parent_path());
    std::ofstream(made, std::ios::binary) << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The names in the top directory.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

 private:
  std::string path_;
};

}  // namespace kvtest

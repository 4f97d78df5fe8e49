#include "test_machine.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace test {

std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvfunc-XXXXXX").string();
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void RemoveTree(const std::string& path) { std::filesystem::remove_all(path); }

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void RemoveFile(const std::string& path) { std::filesystem::remove(path); }

}  // namespace test

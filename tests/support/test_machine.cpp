/*
 * Host file helpers on the standard library; WriteFile replaces existing content and does not
 * create the directories leading to the file.
 */
#include "test_machine.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace test {

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void RemoveFile(const std::string& path) { std::filesystem::remove(path); }

}  // namespace test

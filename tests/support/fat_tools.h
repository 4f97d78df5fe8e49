// The host's FAT tools as the judges of our diskette images: images made by
// mkfs.fat and filled by mtools, checked by fsck.fat and read back by mtype.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_tree.h"

namespace fattools {

// Runs a shell command and gives its standard output; a failure fails the test.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << command;
    return output;
  }
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, got);
  }
  int result = ::pclose(pipe);
  if (status != nullptr) {
    *status = result;
  } else if (result != 0) {
    ADD_FAILURE() << command << " failed: " << output;
  }
  return output;
}

// A fresh image of so many kilobytes from mkfs.fat, with a label when given.
inline std::string makeImage(const std::string& image, const std::string& kilobytes,
                             const std::string& label = "") {
  std::string named = label.empty() ? "" : " -n '" + label + "'";
  run("mkfs.fat -C" + named + " " + image + " " + kilobytes + " >/dev/null");
  return image;
}

// Empty when fsck.fat finds nothing to complain about, else what it said.
inline std::string check(const std::string& image) {
  int status = 0;
  std::string said = run("fsck.fat -n " + image + " 2>&1", &status);
  std::istringstream lines(said);
  std::string line;
  std::string complaints;
  while (std::getline(lines, line)) {
    bool usual = line.rfind("fsck.fat ", 0) == 0 || line.find(" files, ") != std::string::npos;
    if (!usual) {
      complaints += line + "\n";
    }
  }
  return status == 0 && complaints.empty() ? "" : said;
}

// The clusters in use by fsck.fat's count.
inline std::uint32_t usedClusters(const std::string& image) {
  std::string said = run("fsck.fat -n " + image + " 2>&1");
  std::size_t comma = said.find(" files, ");
  return comma == std::string::npos
             ? 0
             : static_cast<std::uint32_t>(std::stoul(said.substr(comma + 8)));
}

// A file's bytes as mtype reads them from the image; empty when it is not there.
inline std::string mtype(const std::string& image, const std::string& path) {
  int status = 0;
  return run("mtype -i " + image + " '" + path + "' 2>/dev/null", &status);
}

inline std::string readBytes(const std::string& path, std::uint64_t offset, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

inline void patch(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets a FAT entry in both FATs of a 1.44M image made by mkfs.fat.
inline void setFatEntry(const std::string& image, int cluster, int value) {
  for (std::uint64_t fat : {512u, 512u + 9 * 512u}) {
    std::uint64_t at = fat + cluster + cluster / 2;
    std::string pair = readBytes(image, at, 2);
    unsigned word = static_cast<unsigned char>(pair[0]) | static_cast<unsigned char>(pair[1]) << 8;
    word = (cluster & 1) != 0 ? (word & 0x000F) | (value << 4) : (word & 0xF000) | value;
    patch(image, at, std::string{static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)});
  }
}

class FatToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mtools checks a diskette's geometry against drive tables we have none of.
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  }

  std::string host(const std::string& relative) const { return root_ + "/" + relative; }

  // Writes a host file and gives its path quoted for the shell.
  std::string writeHostFile(const std::string& relative, const std::string& contents) const {
    std::ofstream(host(relative), std::ios::binary) << contents;
    return "'" + host(relative) + "'";
  }

  std::string makeImage(const std::string& name, const std::string& kilobytes,
                        const std::string& label = "") const {
    return fattools::makeImage(host(name), kilobytes, label);
  }

  kvtest::TempTree tree_{"kvfat"};
  const std::string root_ = tree_.path();
};

}  // namespace fattools

// BACKUP and RESTORE run as KVMENU runs them, `kvcommand /C line` with a key
// script, on temporary drives: C: a hard disk and A: a box of 360K diskettes
// (B: an empty diskette drive). The files behind the drives are laid out and
// read on the host. D: is a second hard disk.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace backuptest {

namespace fs = std::filesystem;

constexpr unsigned kReadOnly = 0x01;
constexpr unsigned kHidden = 0x02;
constexpr unsigned kSystem = 0x04;
constexpr unsigned kArchive = 0x20;

constexpr char kControlC[] = "{CTRL-C}";

struct Stamp {
  int year, month, day, hour, minute, second;
};

inline std::time_t LocalSeconds(const Stamp& stamp) {
  std::tm local{};
  local.tm_year = stamp.year - 1900;
  local.tm_mon = stamp.month - 1;
  local.tm_mday = stamp.day;
  local.tm_hour = stamp.hour;
  local.tm_min = stamp.minute;
  local.tm_sec = stamp.second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Bytes that differ from position to position, so a part put back in the
// wrong place shows.
inline std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t value = seed * 2654435761u + 1;
  for (char& c : bytes) {
    value = value * 1103515245u + 12345u;
    c = static_cast<char>(value >> 23);
  }
  return bytes;
}

inline unsigned PackedDate(const Stamp& s) { return (s.year - 1980) << 9 | s.month << 5 | s.day; }
inline unsigned PackedTime(const Stamp& s) { return s.hour << 11 | s.minute << 5 | s.second / 2; }

// Bytes laid out field by field, little-endian.
struct Layout {
  std::string bytes;
  void Byte(unsigned value) { bytes += static_cast<char>(value); }
  void Word(unsigned value) {
    Byte(value & 0xFF);
    Byte(value >> 8);
  }
  void Dword(std::uint32_t value) {
    Word(value & 0xFFFF);
    Word(value >> 16);
  }
  void Text(const std::string& value, std::size_t width) {
    bytes += value + std::string(width - value.size(), '\0');
  }
};

struct Outcome {
  int status = -1;
  std::string screen;  // the final text screen, its lines joined by newlines
};

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Host("c"));
    fs::create_directories(Host("a/DISK01"));
    fs::create_directories(Host("b"));
    fs::create_directories(Host("d"));
  }

  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

  // A file on the host with its DOS time stamp and attributes.
  void Put(const std::string& relative, const std::string& bytes, const Stamp& stamp,
           unsigned attributes = 0) const {
    std::string path = Host(relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    SetAttributes(relative, attributes);
    timespec times[2] = {{0, UTIME_OMIT}, {LocalSeconds(stamp), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }

  void SetAttributes(const std::string& relative, unsigned attributes) const {
    std::string path = Host(relative);
    ::chmod(path.c_str(), 0644);
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", attributes);
    if ((attributes & (kHidden | kSystem | kArchive)) != 0) {
      ::setxattr(path.c_str(), "user.DOSATTRIB", text, std::strlen(text), 0);
    } else {
      ::removexattr(path.c_str(), "user.DOSATTRIB");
    }
    if ((attributes & kReadOnly) != 0) {
      ::chmod(path.c_str(), 0444);
    }
  }

  unsigned Attributes(const std::string& relative) const {
    std::string path = Host(relative);
    char text[16] = {};
    unsigned attributes = 0;
    if (::getxattr(path.c_str(), "user.DOSATTRIB", text, sizeof text - 1) > 0) {
      attributes =
          static_cast<unsigned>(std::strtoul(text, nullptr, 16)) & (kHidden | kSystem | kArchive);
    }
    struct ::stat info {};
    ::stat(path.c_str(), &info);
    return attributes | ((info.st_mode & S_IWUSR) == 0 ? kReadOnly : 0);
  }

  std::time_t Modified(const std::string& relative) const {
    struct ::stat info {};
    ::stat(Host(relative).c_str(), &info);
    return info.st_mtim.tv_sec;
  }

  std::string Read(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool Exists(const std::string& relative) const { return fs::exists(Host(relative)); }

  // Every file below a host directory, with its bytes, for before-and-after checks.
  std::map<std::string, std::string> Contents(const std::string& relative) const {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(Host(relative))) {
      std::string name = fs::relative(entry.path(), Host(relative)).string();
      contents[name] = entry.is_directory() ? "<dir>" : Read(relative + "/" + name);
    }
    return contents;
  }

  Outcome Command(const std::string& line, const std::string& keys) const {
    std::string dump = Host("dump");
    fs::remove_all(dump);
    fs::create_directories(dump);
    testsupport::ProgramRun program;
    program.called = "COMMAND.COM";
    program.args = {"/C", line};
    program.env["KV_DRIVES"] = "C=" + Host("c") + ";A=floppy:360K:" + Host("a") +
                               ";B=" + (b_drive_.empty() ? "floppy:360K:" + Host("b") : b_drive_) +
                               ";D=" + Host("d");
    program.env["KV_KEYS"] = keys;
    program.env["KV_SCREEN_DUMP"] = dump;
    program.env.insert(extra_env_.begin(), extra_env_.end());
    Outcome run;
    run.status = testsupport::RunProgram("kvcommand", program);
    std::string text = Read("dump/final.txt");
    // Trailing blanks of each line go, so messages can be looked for whole.
    std::stringstream in(text);
    for (std::string row; std::getline(in, row);) {
      row.erase(row.find_last_not_of(' ') + 1);
      run.screen += row + "\n";
    }
    return run;
  }

  kvtest::TempTree tree_{"kvbackup"};
  const std::string root_ = tree_.path();
  std::string b_drive_;                           // what B: is when not the box b: "image:PATH"
  std::map<std::string, std::string> extra_env_;  // more of the program's variables
};

// What a CONTROL file names, "DIR\NAME part flags" per file block, read by
// walking its blocks by their length bytes.
inline std::vector<std::string> ControlEntries(const std::string& control) {
  std::vector<std::string> entries;
  std::string directory;
  for (std::size_t at = 0x8B; at < control.size() && control[at] != 0;
       at += static_cast<unsigned char>(control[at])) {
    const char* block = control.data() + at;
    if (block[0] == 0x46) {
      directory = std::string(block + 1, ::strnlen(block + 1, 63));
    } else {
      std::string name(block + 1, ::strnlen(block + 1, 12));
      unsigned part = static_cast<unsigned char>(block[0x12]);
      entries.push_back(directory + "\\" + name + " " + std::to_string(part) + " " +
                        std::to_string(static_cast<unsigned char>(block[0x0D])));
    }
  }
  return entries;
}

}  // namespace backuptest

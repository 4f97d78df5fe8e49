// Whole kvmenu runs through the functions: headless, on temporary drives,
// driven by key scripts; what landed on the drives is read back from the host
// side, and image diskettes with the FAT tools.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fat_tools.h"
#include "tests/support/session.h"

namespace menurun {

using session::ReadScreen;
using session::RunResult;
using session::Screen;

constexpr int kUsedUp = 3;  // the key script ended while a program waited

// Keys of a Copy from C:\WORK up to its file selection, the directory list
// of C: holding only C:\ and C:\WORK.
constexpr char kCopyWorkSelect[] = "2{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}";

inline std::string Trim(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32 || c == '?') c = ' ';
  }
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

inline std::string Row(const Screen& s, int row) { return Trim(s.Text(row, 1, 80)); }

// The first row showing text, 0 when none does.
inline int RowOf(const Screen& s, const std::string& text) {
  for (int row = 1; row <= static_cast<int>(s.text.size()); row++) {
    if (s.Text(row, 1, 80).find(text) != std::string::npos) return row;
  }
  return 0;
}

// What follows text on its row, trimmed.
inline std::string After(const Screen& s, const std::string& text) {
  const int row = RowOf(s, text);
  if (row == 0) return "<" + text + " not shown>";
  const std::string line = s.Text(row, 1, 80);
  return Trim(line.substr(line.find(text) + text.size()));
}

// The message line left of the function labels: a command line shown there.
inline std::string MessageLine(const Screen& s) { return Trim(s.Text(12, 3, 64)); }

inline bool AtFunctionPrompt(const Screen& s) {
  return s.text.size() == 30 &&
         Trim(s.Text(12, 13, 54)) == "Enter Function Code - ESC To Terminate";
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Bytes that differ from file to file, so a mix-up shows.
inline std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned value = seed * 2654435761u + 1;
  for (char& c : bytes) {
    value = value * 1103515245u + 12345u;
    c = static_cast<char>(value >> 16);
  }
  return bytes;
}

// Two files' bytes alike; a difference is told by its size or offset, not
// by a dump of either.
inline ::testing::AssertionResult Same(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  if (got.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << got.size() << " bytes where " << expected.size() << " were expected";
  }
  size_t at = 0;
  while (got[at] == expected[at]) at++;
  return ::testing::AssertionFailure() << "the bytes differ from offset " << at;
}

// A host file's DOS attribute as the machine keeps it: read-only from the
// owner's write permission, the other bits from the extended attribute.
inline unsigned HostAttr(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0xFFFF;
  char text[16] = {};
  unsigned attr = 0;
  if (::getxattr(path.c_str(), "user.DOSATTRIB", text, sizeof text - 1) > 0) {
    attr = static_cast<unsigned>(std::strtoul(text, nullptr, 16)) & ~1u;
  }
  return attr | ((st.st_mode & S_IWUSR) == 0 ? 1u : 0u);
}

inline void SetHostAttr(const std::string& path, unsigned attr) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%x", attr & 0x26);
  ASSERT_EQ(::setxattr(path.c_str(), "user.DOSATTRIB", hex, std::strlen(hex), 0), 0);
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_write,
      (attr & 1) != 0 ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add);
}

// A file's DOS attribute on an image as mattrib shows it; 0xFFFF when absent.
inline unsigned ImageAttr(const std::string& image, const std::string& path) {
  int status = 0;
  const std::string said =
      fattools::run("mattrib -i '" + image + "' '::" + path + "' 2>/dev/null", &status);
  const size_t names = said.find("::");
  if (status != 0 || names == std::string::npos) return 0xFFFF;
  const std::string flags = said.substr(0, names);
  unsigned attr = 0;
  if (flags.find('A') != std::string::npos) attr |= 0x20;
  if (flags.find('S') != std::string::npos) attr |= 0x04;
  if (flags.find('H') != std::string::npos) attr |= 0x02;
  if (flags.find('R') != std::string::npos) attr |= 0x01;
  return attr;
}

// A box of two 1.44M diskettes in drive A:, host directories or images.
class DisketteBox {
 public:
  DisketteBox(const std::string& box, bool images) : box_(box), images_(images) {
    std::filesystem::create_directories(box_);
    for (int n = 1; n <= 2; n++) {
      if (images_) {
        fattools::makeImage(Disk(n), "1440");
      } else {
        std::filesystem::create_directories(Disk(n));
      }
    }
  }

  std::string Drive() const { return "A=floppy:1.44M:" + box_; }

  void Dir(int n, const std::string& name) const {
    if (images_) {
      fattools::run("mmd -i '" + Disk(n) + "' '::" + name + "'");
    } else {
      std::filesystem::create_directories(Disk(n) + "/" + name);
    }
  }

  void Put(int n, const std::string& name, const std::string& bytes, unsigned attr) const {
    if (!images_) {
      std::ofstream(Disk(n) + "/" + name, std::ios::binary) << bytes;
      SetHostAttr(Disk(n) + "/" + name, attr);
      return;
    }
    const std::string host = box_ + "/put.tmp";
    std::ofstream(host, std::ios::binary) << bytes;
    fattools::run("mcopy -i '" + Disk(n) + "' '" + host + "' '::" + name + "'");
    if ((attr & 1) != 0) fattools::run("mattrib -i '" + Disk(n) + "' +r '::" + name + "'");
    std::filesystem::remove(host);
  }

  // The file's bytes, empty when it is not there.
  std::string Bytes(int n, const std::string& name) const {
    return images_ ? fattools::mtype(Disk(n), "::" + name) : Slurp(Disk(n) + "/" + name);
  }
  bool Holds(int n, const std::string& name) const { return Attr(n, name) != 0xFFFF; }
  unsigned Attr(int n, const std::string& name) const {
    return images_ ? ImageAttr(Disk(n), name) : HostAttr(Disk(n) + "/" + name);
  }
  // Empty when the diskette is sound (an image by fsck.fat's judgement).
  std::string Check(int n) const { return images_ ? fattools::check(Disk(n)) : ""; }

 private:
  std::string Disk(int n) const {
    return box_ + "/DISK0" + std::to_string(n) + (images_ ? ".img" : "");
  }

  std::string box_;
  bool images_;
};

class MenuRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tree_.path().empty());
    c_ = tree_.dir("C");
    // mtools checks a diskette's geometry against drive tables we have none of.
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  }

  // drives: the map after C:, such as "A=floppy:1.44M:/path".
  RunResult Run(const std::string& keys, const std::string& drives = "", bool mouse = false) {
    session::Options options;
    options.keys = keys;
    options.drive_c = c_;
    options.mouse = mouse;
    options.env["KV_DRIVES"] = "C=" + c_ + (drives.empty() ? "" : ";" + drives);
    // Each run dumps afresh from 01.
    std::filesystem::remove_all(tree_.path() + "/dump");
    return session::RunKvmenu(options, tree_);
  }

  std::string C(const std::string& relative) const { return c_ + "/" + relative; }

  void HostFile(const std::string& path, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  session::TempTree tree_;
  std::string c_;
};

}  // namespace menurun

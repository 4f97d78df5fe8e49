/*
 * Builds temporary drives for the file-operation tests and prepares or inspects what is on them,
 * from the host side and through DOS. StartDrives has to run first: it sets root_, from which the
 * drive, diskette and dump paths are formed, and it blanks the shared file list and file_err.
 * SetListEntry then fills that list directly in the globals, in place of a real search.
 */
#include "fileops_machine.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "func/list/list.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"

namespace test {

void FileOpsTest::StartDrives(const char* keys, int diskettes) {
  Start(keys);  // the screen state; its drive map is replaced below
  kv::Machine::resetForTesting();
  root_ = drive_c_;
  MakeDirs(root_ + "/c");
  MakeDirs(root_ + "/d");
  MakeDirs(root_ + "/a");
  for (int n = 1; n <= diskettes; n++) MakeDirs(Disk(n, ""));
  setenv("KV_DRIVES",
         ("C=" + root_ + "/c;D=" + root_ + "/d;A=floppy:1.44M:" + root_ + "/a").c_str(), 1);
  ASSERT_NE(gfx::_setvideomode(gfx::_VRES16COLOR), 0);
  ClearList();
  StrBlank(file_err, 1, 70);
}

void FileOpsTest::TearDown() {
  ClearReadFault();
  unsetenv("KV_SCREEN_DUMP");
  MachineTest::TearDown();
}

std::string FileOpsTest::Disk(int n, const std::string& rel) const {
  char name[8];
  std::snprintf(name, sizeof name, "DISK%02d", n);
  return root_ + "/a/" + name + "/" + rel;
}

// Works by subtraction: for 2 free clusters the filler is (2847 - 2) * 512 = 1456640 bytes. The
// arithmetic is unsigned, so `clusters` must not exceed 2847.
void FileOpsTest::FillDiskette(int n, std::uint32_t clusters) {
  WriteFile(Disk(n, "FILLER.BIN"),
            std::string((kDisketteClusters - clusters) * kDisketteCluster, 'F'));
}

// The path may have at most 50 characters. Its NUL is copied too, so the entry ends right behind
// the path. show_num only grows here, so entries can be set in any order.
void FileOpsTest::SetListEntry(short index, const char* path, std::uint64_t size) {
  StrBlank(showarr[index], 1, 50);
  std::copy(path, path + std::strlen(path) + 1, showarr[index]);
  SizeText(showsize[index], size);
  showbytes[index] = size;
  if (index > show_num) show_num = index;
}

void FileOpsTest::ClearList() {
  for (short i = 0; i < 300; i++) {
    StrBlank(showarr[i], 1, 50);
    StrBlank(showsize[i], 1, 8);
    showbytes[i] = 0;
  }
  show_num = -1;
}

void FileOpsTest::KeepDumps() {
  MakeDirs(root_ + "/dumps");
  setenv("KV_SCREEN_DUMP", (root_ + "/dumps").c_str(), 1);
}

// A missing dump and one with fewer rows both give "", because getline fails before r reaches row.
std::string FileOpsTest::DumpRow(int number, int row) const {
  char name[16];
  std::snprintf(name, sizeof name, "/%02d.txt", number);
  std::ifstream in(root_ + "/dumps" + name);
  std::string line;
  for (int r = 1; r <= row && std::getline(in, line); r++) {
    if (r == row) return line;
  }
  return "";
}

// i * 31 alone repeats after 256 bytes; i / 251 breaks that. With seed 1, byte 0 is 1 but byte 256
// is 2.
std::string Pattern(std::size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; i++)
    bytes[i] = static_cast<char>((i * 31 + i / 251 + seed) & 0xFF);
  return bytes;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HostExists(const std::string& path) { return std::filesystem::exists(path); }

std::string HostNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

int Attr(const char* dos_path) {
  unsigned attr = 0;
  return dos::_dos_getfileattr(dos_path, &attr) == 0 ? static_cast<int>(attr) : -1;
}

void SetAttr(const char* dos_path, unsigned attr) {
  ASSERT_EQ(dos::_dos_setfileattr(dos_path, attr), 0u) << dos_path;
}

}  // namespace test

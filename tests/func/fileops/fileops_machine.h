// A machine for the file operations: hard disks C: and D:, and A: a drive of
// 1.44M diskettes (512-byte clusters, 2847 of them), each diskette a host
// directory of the box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"

namespace test {

constexpr std::uint32_t kDisketteClusters = 2847;
constexpr std::uint32_t kDisketteCluster = 512;

class FileOpsTest : public MachineTest {
 protected:
  // diskettes: how many the box of A: holds (DISK01, DISK02, ...), all blank.
  void StartDrives(const char* keys = nullptr, int diskettes = 2);
  void TearDown() override;

  // Host paths: C("WORK/A.TXT") is C:\WORK\A.TXT; Disk(2, "X") is X on DISK02.
  std::string C(const std::string& rel) const { return root_ + "/c/" + rel; }
  std::string D(const std::string& rel) const { return root_ + "/d/" + rel; }
  std::string Disk(int n, const std::string& rel) const;
  // Leaves exactly `clusters` clusters free on a blank diskette.
  void FillDiskette(int n, std::uint32_t clusters);

  // Puts an entry as the file search leaves it: its path and size text.
  static void SetListEntry(short index, const char* path, std::uint64_t size);
  static void ClearList();

  // {DUMP} in the key script writes screen dumps from here on; DumpRow reads
  // row `row` (from 1) of dump `number` (from 1), "" when there is none.
  void KeepDumps();
  std::string DumpRow(int number, int row) const;

  std::string root_;
};

// n bytes that differ from position to position, so a shifted or cut copy shows.
std::string Pattern(std::size_t n, unsigned seed = 1);
std::string ReadHostFile(const std::string& path);
bool HostExists(const std::string& path);
// Every name in a host directory, sorted, joined by blanks.
std::string HostNames(const std::string& dir);

// Reads of the host file `path` fail with EIO once `after` of its bytes were
// read, until the fault is cleared.
void InjectReadFault(const std::string& path, std::size_t after);
void ClearReadFault();
// From now on each read of the host file `path` notes the file's owner write
// permission and DOS attribute text ("- 0x2" for a hidden read-only file);
// StatesAtReads hands them over and ends the watch.
void WatchReads(const std::string& path);
std::vector<std::string> StatesAtReads();

// The DOS attribute of a file through the machine, -1 when it cannot be read.
int Attr(const char* dos_path);
void SetAttr(const char* dos_path, unsigned attr);

}  // namespace test

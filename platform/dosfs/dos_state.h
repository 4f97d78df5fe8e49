// DOS state of the machine: current drive, each drive's current directory,
// the diskette in each diskette drive.
#pragma once

#include <cstdint>

namespace kv {

constexpr int kDriveCount = 26;
constexpr int kMaxDosPath = 68;  // DOS keeps 64 characters of a current directory

struct DosState {
  std::uint8_t currentDrive;  // 1 = A
  char currentDirectory[kDriveCount][kMaxDosPath];  // without drive and leading backslash
  std::int16_t diskette[kDriveCount];  // index of the inserted diskette in its box; -1 empty
};

void initialiseDos(DosState& dos);

}  // namespace kv

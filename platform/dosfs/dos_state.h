// DOS state of the machine: the drive map, current drive, each drive's current
// directory and the diskette in each diskette drive.
#pragma once

#include <cstdint>

namespace kv {

constexpr int kDriveCount = 26;
constexpr int kMaxDosPath = 68;  // DOS keeps 64 characters of a current directory
constexpr int kMaxHostPath = 4096;
constexpr int kMaxDisketteName = 256;

enum class DriveKind : std::uint8_t { none = 0, hardDisk = 1, diskette = 2 };

enum class DisketteKind : std::uint8_t { k360 = 0, k720 = 1, k1200 = 2, k1440 = 3 };

struct DriveSlot {
  DriveKind kind;
  DisketteKind disketteKind;
  std::uint8_t makeBoxOnUse;  // the default boxes are made when first used
  // A drive of one image file (image:PATH): its box is the file's directory
  // and the file the only diskette there is.
  std::uint8_t singleImage;
  char hostPath[kMaxHostPath];  // hard disk: its directory; diskette drive: its box
  // The inserted diskette's directory or image file in the box, empty when the
  // drive is empty; the count of changes tells one insertion from the next.
  char inserted[kMaxDisketteName];
  std::uint8_t insertedImage;  // the inserted diskette is an image file
  std::uint32_t insertions;
  // Where the inserted diskette stands in its box, from 1, and how many the
  // box holds; both 0 when the drive is empty.
  std::uint16_t boxPosition;
  std::uint16_t boxCount;
  // The inserted diskette is a blank one a change made: its host time stamp
  // then tells whether anything was written on it before it is taken out.
  std::uint8_t insertedBlank;
  std::int64_t blankSeconds;
  std::int64_t blankNanoseconds;
  // What the machine found of the inserted diskette when it took it: another
  // machine has it, or it is an image too damaged to be written.
  std::uint8_t inUse;
  std::uint8_t damaged;
  // A hard disk that is an image file (disk:PATH): the file is its one
  // inserted image, never changed, and its DOS volume lies there in the file.
  std::uint8_t diskImage;
  std::uint64_t volumeOffset;
  std::uint64_t volumeBytes;
};

// A diskette this machine holds, by the descriptor its holder took the host
// lock on; the processes the holder starts inherit that descriptor.
struct HeldDiskette {
  std::uint64_t device;
  std::uint64_t inode;
  std::int32_t descriptor;
  std::int32_t holder;    // the process; 0 for a free entry
  std::uint32_t changes;  // writes to it by the machine's processes, so each sees the others'
};
constexpr int kMaxHeldDiskettes = 2 * kDriveCount;

struct DosState {
  std::uint8_t currentDrive;                        // 1 = A
  char currentDirectory[kDriveCount][kMaxDosPath];  // without drive and leading backslash
  std::int16_t diskette[kDriveCount];  // index of the inserted diskette in its box; -1 empty
  DriveSlot drives[kDriveCount];
  HeldDiskette held[kMaxHeldDiskettes];
};

void initialiseDos(DosState& dos);

}  // namespace kv

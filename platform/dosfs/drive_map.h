// The drive map: which letter is a hard disk (a host directory, or the DOS
// volume of a hard-disk image file) and which a diskette drive (a box of
// diskettes, each a host sub-directory or an image file, or a single image
// file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs/diskette_kinds.h"
#include "platform/dosfs/dos_state.h"

namespace kv {

using DisketteGeometry = DisketteKindFigures;

inline const DisketteGeometry& disketteGeometry(DisketteKind kind) {
  return disketteKindFigures(kind);
}

struct DriveMapError {
  std::string entry;
  std::string reason;
};

class DriveMap {
 public:
  // Fills the drive slots from a KV_DRIVES text; the first bad entry is reported.
  static std::optional<DriveMapError> parse(const std::string& text, DosState& dos);
  // C: the given directory; A: and B: 1.44M drives with boxes under dataDirectory.
  // False when the directory is no directory to be had.
  static bool setDefaults(DosState& dos, const std::string& currentDirectory,
                          const std::string& dataDirectory);
  // Where the default boxes live: $XDG_DATA_HOME/kvmenu, else ~/.local/share/kvmenu.
  static std::string defaultDataDirectory();
};

// The diskettes of a box, in name order: its sub-directories and *.img files.
std::vector<std::string> listDiskettes(const std::string& box);

// The drive's slot, or null when the letter maps to nothing (1 = A).
const DriveSlot* driveSlot(int drive);
// The highest configured drive number, at least 5 as DOS reported LASTDRIVE.
int logicalDriveCount();

// The host directory that is the drive's root: the hard disk's directory or the
// inserted diskette. Empty when the drive has no diskette (not ready).
std::string driveRootDirectory(int drive);

// The image file in the drive when its diskette is an image, or the hard
// disk's image file; else empty.
std::string insertedImage(int drive);

// Which insertion of a diskette the drive holds now (it changes with every
// diskette change), after making a default box on first use.
std::uint32_t disketteInsertion(int drive);

// The volume label: the root's host directory name, 11 characters upper-cased.
std::string volumeLabel(int drive);

}  // namespace kv

/*
 * Turns a drive number into the Drive object that serves it, and adds small checks on attributes,
 * labels and directories. driveOfPath parses a path and asks driveOf, which picks an image drive,
 * a host directory drive or one that answers not ready. These objects are statics of the process,
 * while the slots they are checked against belong to the machine, so callers hold its lock.
 */
#include "platform/dosfs/drive.h"

#include <array>

#include "platform/core/machine.h"
#include "platform/dosfs/diskette_hold.h"
#include "platform/dosfs/drive_map.h"
#include "platform/dosfs/host_directory_drive.h"
#include "platform/dosfs/image_drive.h"

namespace kv {

namespace {

// The drive of a diskette another machine has: never ready, nothing touched.
class DisketteInUseDrive : public Drive {
 public:
  DosError find(const DosPath&, unsigned, std::vector<DriveEntry>&) override { return kInUse; }
  DosError lookup(const DosPath&, DriveEntry&) override { return kInUse; }
  DosError open(const DosPath&, const OpenRequest&, bool, std::unique_ptr<DriveFile>&) override {
    return kInUse;
  }
  DosError remove(const DosPath&) override { return kInUse; }
  DosError setAttributes(const DosPath&, unsigned) override { return kInUse; }
  DosError makeDirectory(const DosPath&) override { return kInUse; }
  DosError removeDirectory(const DosPath&) override { return kInUse; }
  DosError rename(const DosPath&, const DosPath&) override { return kInUse; }
  DosError directoryOf(const DosPath&, std::string&) override { return kInUse; }
  DosError figures(DiskFigures&) override { return kInUse; }
  bool ready() override { return false; }

 private:
  static constexpr DosError kInUse = DosError::notReady;
};

// Whether this machine has the box diskette (a directory) in the drive, taking
// it when it came in since the last look.
bool holdsDisketteDirectory(int drive) {
  struct Held {
    std::uint32_t insertion = 0;
    std::string root;
    std::shared_ptr<DisketteHold> hold;
  };
  static std::array<Held, kDriveCount> held;
  DriveSlot& slot = machine().dos.drives[drive - 1];
  Held& mine = held[drive - 1];
  std::string root = driveRootDirectory(drive);
  if (root.empty()) {
    mine = Held{};
    return true;  // no diskette: the drive says not ready itself
  }
  // A failed take leaves the hold null, so the next call tries again, even with the same diskette
  // still in.
  if (!mine.hold || mine.insertion != slot.insertions || mine.root != root) {
    // Let go before taking: assignment alone would run take while the old hold still stood.
    mine.hold.reset();
    mine.hold = DisketteHold::take(root, true);
    mine.insertion = slot.insertions;
    mine.root = root;
    slot.inUse = mine.hold == nullptr;
  }
  return mine.hold != nullptr;
}

}  // namespace

Drive* driveOf(int drive) {
  static std::array<std::unique_ptr<HostDirectoryDrive>, kDriveCount> hostDrives;
  static std::array<std::unique_ptr<ImageDrive>, kDriveCount> imageDrives;
  static std::array<std::uint32_t, kDriveCount> imageInsertions{};
  // Also keeps numbers outside 1 to 26 away from the array indexes below.
  if (driveSlot(drive) == nullptr) {
    return nullptr;
  }
  std::string image = insertedImage(drive);
  if (!image.empty()) {
    auto& imageDrive = imageDrives[drive - 1];
    // A diskette put in again (or formatted through the BIOS) is read anew.
    std::uint32_t insertion = driveSlot(drive)->insertions;
    // The same path can come back with a higher insertion count, so the path alone does not show a
    // change.
    if (!imageDrive || imageDrive->imagePath() != image ||
        imageInsertions[drive - 1] != insertion) {
      imageInsertions[drive - 1] = insertion;
      const DriveSlot& slot = *driveSlot(drive);
      FatVolumePlace place;
      if (slot.diskImage) {
        place = {slot.volumeOffset, slot.volumeBytes, true};
      }
      // Destroys the drive made for the earlier insertion; a pointer driveOf gave for it must not
      // be used afterwards.
      imageDrive = std::make_unique<ImageDrive>(drive, image, place);
    }
    return imageDrive.get();
  }
  if (driveSlot(drive)->kind == DriveKind::diskette && !holdsDisketteDirectory(drive)) {
    static DisketteInUseDrive inUse;
    return &inUse;
  }
  auto& hostDrive = hostDrives[drive - 1];
  if (!hostDrive) {
    hostDrive = std::make_unique<HostDirectoryDrive>(drive);
  }
  return hostDrive.get();
}

DosError driveOfPath(const char* path, bool wildcards, DosPath& parsed, Drive*& drive) {
  KV_RETURN_IF_ERROR(parseDosPath(path, wildcards, parsed));
  drive = driveOf(parsed.drive);
  return drive == nullptr ? DosError::invalidDrive : DosError::none;
}

bool shownByMask(unsigned attributes, unsigned mask) {
  // Read-only and archive bits never hide an entry. A hidden directory needs both bits in the
  // mask: with the directory bit alone, hidden remains and it is not shown.
  unsigned hidden = attributes & (kAttributeHidden | kAttributeSystem | kAttributeDirectory);
  return (hidden & ~mask) == 0;
}

std::string labelFindName(const std::string& label) {
  // "MYDISKLABEL" becomes "MYDISKLA.BEL"; 8 characters or fewer get no dot.
  return label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label;
}

DosError checkNotCurrent(int drive, const std::string& directory) {
  std::string current = machine().dos.currentDirectory[drive - 1];
  // The added backslash keeps the match to whole components: for "DIR", current "DIR\SUB" fails
  // the check, while "DIRECT" passes.
  if (current == directory || current.compare(0, directory.size() + 1, directory + "\\") == 0) {
    return DosError::currentDirectory;
  }
  return DosError::none;
}

}  // namespace kv

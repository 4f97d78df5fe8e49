#include "platform/dosfs/drive.h"

#include <array>

#include "platform/core/machine.h"
#include "platform/dosfs/drive_map.h"
#include "platform/dosfs/host_directory_drive.h"
#include "platform/dosfs/image_drive.h"

namespace kv {

Drive* driveOf(int drive) {
  static std::array<std::unique_ptr<HostDirectoryDrive>, kDriveCount> hostDrives;
  static std::array<std::unique_ptr<ImageDrive>, kDriveCount> imageDrives;
  if (driveSlot(drive) == nullptr) {
    return nullptr;
  }
  std::string image = insertedImage(drive);
  if (!image.empty()) {
    auto& imageDrive = imageDrives[drive - 1];
    if (!imageDrive || imageDrive->imagePath() != image) {
      imageDrive = std::make_unique<ImageDrive>(drive, image);
    }
    return imageDrive.get();
  }
  auto& hostDrive = hostDrives[drive - 1];
  if (!hostDrive) {
    hostDrive = std::make_unique<HostDirectoryDrive>(drive);
  }
  return hostDrive.get();
}

DosError driveOfPath(const char* path, bool wildcards, DosPath& parsed, Drive*& drive) {
  if (DosError error = parseDosPath(path, wildcards, parsed); error != DosError::none) {
    return error;
  }
  drive = driveOf(parsed.drive);
  return drive == nullptr ? DosError::invalidDrive : DosError::none;
}

bool shownByMask(unsigned attributes, unsigned mask) {
  unsigned hidden = attributes & (kAttributeHidden | kAttributeSystem | kAttributeDirectory);
  return (hidden & ~mask) == 0;
}

std::string labelFindName(const std::string& label) {
  return label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label;
}

DosError checkNotCurrent(int drive, const std::string& directory) {
  std::string current = machine().dos.currentDirectory[drive - 1];
  if (current == directory || current.compare(0, directory.size() + 1, directory + "\\") == 0) {
    return DosError::currentDirectory;
  }
  return DosError::none;
}

}  // namespace kv

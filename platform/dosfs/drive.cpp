#include "platform/dosfs/drive.h"

#include <array>
#include <cctype>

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

DosError driveOfPath(const char* path, Drive*& drive, int& number) {
  if (path == nullptr || path[0] == '\0') {
    return DosError::pathNotFound;
  }
  number = machine().dos.currentDrive;
  if (path[1] == ':') {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (letter < 'A' || letter > 'Z') {
      return DosError::invalidDrive;
    }
    number = letter - 'A' + 1;
  }
  drive = driveOf(number);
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

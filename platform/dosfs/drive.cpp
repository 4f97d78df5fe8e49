#include "platform/dosfs/drive.h"

#include "platform/core/machine.h"

namespace kv {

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

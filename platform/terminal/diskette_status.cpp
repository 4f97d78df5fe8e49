#include "platform/terminal/diskette_status.h"

#include <string>

namespace kv {

namespace {

// A diskette's name comes from the host: nothing in it may reach the
// terminal as a control, and a long one is cut.
std::string printable(const char* name) {
  constexpr std::size_t kLongest = 24;
  std::string out;
  for (const char* c = name; *c != '\0' && out.size() < kLongest; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    out += byte >= 0x20 && byte < 0x7F ? *c : '?';
  }
  return out;
}

}  // namespace

DisketteStatus disketteStatus(const DosState& dos, const std::string& program) {
  std::string drives;
  for (int index = 0; index < kDriveCount; ++index) {
    const DriveSlot& slot = dos.drives[index];
    // A hard disk that is an image is named by its file too.
    if (slot.kind != DriveKind::diskette && !slot.diskImage) {
      continue;
    }
    if (!drives.empty()) drives += "  ";
    drives += static_cast<char>('A' + index);
    drives += ": ";
    drives += slot.inserted[0] != '\0' ? printable(slot.inserted) : "empty";
    if (slot.inserted[0] != '\0' && slot.boxCount != 0) {
      drives += " (" + std::to_string(slot.boxPosition) + "/" + std::to_string(slot.boxCount) + ")";
    }
    if (slot.inserted[0] != '\0' && slot.inUse) {
      drives += " (in use)";
    } else if (slot.inserted[0] != '\0' && slot.damaged) {
      drives += " (damaged)";
    }
  }
  const bool a = dos.drives[0].kind == DriveKind::diskette;
  const bool b = dos.drives[1].kind == DriveKind::diskette;
  const char* keys = a && b ? "F11/F12 A:/B: next  Shift+F11/F12 previous"
                     : a    ? "F11 A: next  Shift+F11 previous"
                     : b    ? "F12 B: next  Shift+F12 previous"
                            : "";
  DisketteStatus status;
  status.title = drives.empty() ? program : program + " - " + drives;
  if (!drives.empty()) {
    status.line = drives;
    if (keys[0] != '\0') {
      status.title += std::string(" - ") + keys;
      status.line += std::string("    ") + keys;
    }
  }
  return status;
}

}  // namespace kv

#include "platform/terminal/diskette_status.h"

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
    if (slot.kind != DriveKind::diskette) {
      continue;
    }
    if (!drives.empty()) drives += "  ";
    drives += static_cast<char>('A' + index);
    drives += ": ";
    drives += slot.inserted[0] != '\0' ? printable(slot.inserted) : "empty";
    if (slot.inserted[0] != '\0' && slot.inUse) {
      drives += " (in use)";
    } else if (slot.inserted[0] != '\0' && slot.damaged) {
      drives += " (damaged)";
    }
  }
  DisketteStatus status;
  status.title = drives.empty() ? program : program + " - " + drives;
  std::string keys;
  for (int index = 0; index < 2; ++index) {
    if (dos.drives[index].kind == DriveKind::diskette) {
      keys += index == 0 ? "  F11 A: next diskette" : "  F12 B: next diskette";
    }
  }
  if (!drives.empty()) {
    status.line = drives + (keys.empty() ? "" : "  " + keys);
  }
  return status;
}

}  // namespace kv

#include "platform/dosfs/dos_path.h"

#include <cctype>
#include <optional>

#include "platform/core/machine.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/drive_map.h"

namespace kv {

namespace {

std::vector<std::string> splitDosPath(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '\\' || c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

}  // namespace

std::string joinDosComponents(const std::vector<std::string>& components, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < components.size(); ++i) {
    if (i > 0) {
      text += '\\';
    }
    text += components[i];
  }
  return text;
}

DosError parseDosPath(const char* path, bool wildcards, DosPath& out) {
  out = DosPath{};
  if (path == nullptr || path[0] == '\0') {
    return DosError::pathNotFound;
  }
  std::string text = path;
  DosState& dos = machine().dos;
  out.drive = dos.currentDrive;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'Z') {
      return DosError::invalidDrive;
    }
    out.drive = letter - 'A' + 1;
    text = text.substr(2);
  }
  if (driveSlot(out.drive) == nullptr) {
    return DosError::invalidDrive;
  }
  bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
  if (!absolute) {
    const char* current = dos.currentDirectory[out.drive - 1];
    if (current[0] != '\0') {
      out.components = splitDosPath(current);
    }
  }
  std::vector<std::string> parts = splitDosPath(absolute ? text.substr(1) : text);
  out.endsWithSeparator = parts.size() > 1 && parts.back().empty();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (part.empty()) {
      if (last || i == 0) {
        continue;  // "C:" alone or a trailing backslash
      }
      return DosError::pathNotFound;
    }
    if (part == ".") {
      continue;
    }
    if (part == "..") {
      // The root's parent is the root: no path leaves the drive.
      if (!out.components.empty()) {
        out.components.pop_back();
      }
      continue;
    }
    std::optional<std::string> name = dosNameAsTyped(part, wildcards && last);
    if (!name) {
      return DosError::pathNotFound;
    }
    out.components.push_back(*name);
  }
  std::string directory = "\\" + joinDosComponents(out.components, out.parentCount());
  std::string whole = "X:\\" + joinDosComponents(out.components, out.components.size());
  if (directory.size() > kMaxDosDirectory || whole.size() > kMaxDosPathText) {
    return DosError::pathNotFound;
  }
  return DosError::none;
}

}  // namespace kv

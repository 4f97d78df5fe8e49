#include "platform/dosfs/dos_path.h"

#include <cctype>
#include <optional>
#include <string_view>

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

namespace {

// The length joinDosComponents gives, without making the text.
std::size_t joinedLength(const std::vector<std::string>& components, std::size_t count) {
  std::size_t length = count > 0 ? count - 1 : 0;
  for (std::size_t i = 0; i < count && i < components.size(); ++i) {
    length += components[i].size();
  }
  return length;
}

}  // namespace

DosError parseDosPath(const char* path, bool wildcards, DosPath& out) {
  out = DosPath{};
  if (path == nullptr || path[0] == '\0') {
    return DosError::pathNotFound;
  }
  std::string_view text = path;
  DosState& dos = machine().dos;
  out.drive = dos.currentDrive;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'Z') {
      return DosError::invalidDrive;
    }
    out.drive = letter - 'A' + 1;
    text.remove_prefix(2);
  }
  if (driveSlot(out.drive) == nullptr) {
    return DosError::invalidDrive;
  }
  bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
  if (absolute) {
    text.remove_prefix(1);
  } else {
    const char* current = dos.currentDirectory[out.drive - 1];
    if (current[0] != '\0') {
      out.components = splitDosPath(current);
    }
  }
  // Each part between separators in turn: the first, the middle ones, the last.
  for (std::size_t start = 0, index = 0;; ++index) {
    std::size_t end = text.find_first_of("\\/", start);
    bool last = end == std::string_view::npos;
    std::string_view part = text.substr(start, last ? std::string_view::npos : end - start);
    if (last) {
      out.endsWithSeparator = index > 0 && part.empty();
    }
    if (part.empty()) {
      if (!last && index > 0) {
        return DosError::pathNotFound;
      }
      // "C:" alone or a trailing backslash
    } else if (part == "..") {
      // The root's parent is the root: no path leaves the drive.
      if (!out.components.empty()) {
        out.components.pop_back();
      }
    } else if (part != ".") {
      std::optional<std::string> name = dosNameAsTyped(std::string(part), wildcards && last);
      if (!name) {
        return DosError::pathNotFound;
      }
      out.components.push_back(std::move(*name));
    }
    if (last) {
      break;
    }
    start = end + 1;
  }
  // "\DIR\SUB" and "X:\DIR\SUB\NAME.EXT" as DOS would write them.
  if (1 + joinedLength(out.components, out.parentCount()) > kMaxDosDirectory ||
      3 + joinedLength(out.components, out.components.size()) > kMaxDosPathText) {
    return DosError::pathNotFound;
  }
  return DosError::none;
}

}  // namespace kv

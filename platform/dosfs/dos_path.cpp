#include "platform/dosfs/dos_path.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/core/machine.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/drive_map.h"
#include "platform/dosfs/spares.h"

namespace kv {

namespace {

// Calls visit(part, last) for each part of text between separators.
template <typename Visit>
void forEachPart(std::string_view text, Visit visit) {
  for (std::size_t start = 0;;) {
    // Looked for by hand: a search for either of two characters goes through
    // the library once a character.
    std::size_t end = start;
    while (end < text.size() && text[end] != '\\' && text[end] != '/') {
      ++end;
    }
    bool last = end == text.size();
    if (!visit(text.substr(start, end - start), last) || last) {
      return;
    }
    start = end + 1;
  }
}

// The length of joinDosComponents(components, count).
std::size_t joinedLength(const std::vector<std::string>& components, std::size_t count) {
  std::size_t length = count > 0 ? count - 1 : 0;
  for (std::size_t i = 0; i < count; ++i) {
    length += components[i].size();
  }
  return length;
}

// Components' room of paths gone, enough for the paths of a DOS call.
using SpareComponents = Spares<std::vector<std::string>, 4>;

}  // namespace

ParsedDosPath::ParsedDosPath() {
  if (std::optional<std::vector<std::string>> spare = SpareComponents::take()) {
    path_.components = std::move(*spare);
  }
}

ParsedDosPath::~ParsedDosPath() {
  path_.components.clear();
  SpareComponents::keep(path_.components);
}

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
  // Reset in place: the components keep their room.
  out.drive = 0;
  out.components.clear();
  out.endsWithSeparator = false;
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
  } else if (const char* current = dos.currentDirectory[out.drive - 1]; current[0] != '\0') {
    forEachPart(current, [&out](std::string_view part, bool) {
      out.components.emplace_back(part);
      return true;
    });
  }
  out.endsWithSeparator = !text.empty() && (text.back() == '\\' || text.back() == '/');
  bool first = true;
  DosError error = DosError::none;
  forEachPart(text, [&](std::string_view part, bool last) {
    bool leading = std::exchange(first, false);
    if (part.empty()) {
      if (last || leading) {
        return true;  // "C:" alone or a trailing backslash
      }
      error = DosError::pathNotFound;
      return false;
    }
    if (part == ".") {
      return true;
    }
    if (part == "..") {
      // The root's parent is the root: no path leaves the drive.
      if (!out.components.empty()) {
        out.components.pop_back();
      }
      return true;
    }
    std::optional<std::string> name = dosNameAsTyped(part, wildcards && last);
    if (!name) {
      error = DosError::pathNotFound;
      return false;
    }
    out.components.push_back(std::move(*name));
    return true;
  });
  KV_RETURN_IF_ERROR(error);
  std::size_t directory = 1 + joinedLength(out.components, out.parentCount());
  std::size_t whole = 3 + joinedLength(out.components, out.components.size());
  if (directory > kMaxDosDirectory || whole > kMaxDosPathText) {
    return DosError::pathNotFound;
  }
  return DosError::none;
}

}  // namespace kv

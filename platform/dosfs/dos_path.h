// A DOS path as the drives take it: its drive and its components from the
// root, parsed once where a DOS call comes in.
#pragma once

#include <string>
#include <vector>

#include "platform/dosfs/dos_error.h"

namespace kv {

constexpr std::size_t kMaxDosDirectory = 64;  // "\DIR\SUB", as DOS kept it
constexpr std::size_t kMaxDosPathText = 80;   // "C:\DIR\SUB\NAME.EXT"

struct DosPath {
  int drive = 0;                        // 1 = A
  std::vector<std::string> components;  // canonical names from the root
  bool endsWithSeparator = false;
  bool isRoot() const { return components.empty(); }
  // The components above the last one.
  std::size_t parentCount() const { return components.empty() ? 0 : components.size() - 1; }
};

// A DosPath whose components' room is handed on when it goes: every DOS
// call on a path parses one, and the room of the last serves the next.
class ParsedDosPath {
 public:
  ParsedDosPath();
  ~ParsedDosPath();
  ParsedDosPath(const ParsedDosPath&) = delete;
  ParsedDosPath& operator=(const ParsedDosPath&) = delete;
  DosPath& get() { return path_; }

 private:
  DosPath path_;
};

// Splits a DOS path into its drive (the current one when it names none) and
// its components from the drive's current directory or root, with . and ..
// applied. Wild cards are accepted in the last component when asked. A letter
// that maps to no drive is an invalid drive.
DosError parseDosPath(const char* path, bool wildcards, DosPath& out);

// The components of a directory as DOS writes them, "DIR\SUB" (no leading backslash).
std::string joinDosComponents(const std::vector<std::string>& components, std::size_t count);

}  // namespace kv

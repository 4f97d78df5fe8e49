#include "command/backup_media.h"

#include <cctype>
#include <cstdio>

#include "command/keys.h"
#include "command/support.h"
#include "platform/dos.h"

namespace backup_media {

static_assert(kFileAttributes == (dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH));

namespace {

std::string Upper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return upper;
}

}  // namespace

std::vector<std::string> SplitWords(const char* args) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = args;; p++) {
    char c = *p;
    if (c == '\0' || c == ' ' || c == '\t' || c == ',' || c == ';' || c == '/') {
      if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
      if (c == '\0') {
        break;
      }
      if (c == '/') {
        word = "/";
      }
      continue;
    }
    word += c;
  }
  return words;
}

int DriveOf(const std::string& text) {
  if (text.size() < 2 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
    return 0;
  }
  return std::toupper(static_cast<unsigned char>(text[0])) - 'A' + 1;
}

int SetDrive(const std::string& text) {
  return text.size() == 2 || text == text.substr(0, 2) + "\\" ? DriveOf(text) : 0;
}

int Fail(const char* message) {
  dos::printf("%s\n", message);
  return kError;
}

const char* SetDirectory(int drive) { return IsDisketteDrive(drive) ? "\\" : "\\BACKUP\\"; }

int StrikeAnyKey() {
  dos::printf("Strike any key when ready . . . ");
  int key = ReadKey();
  if (key == keys::kControlC) {
    dos::printf("^C\n");
    return 0;
  }
  dos::printf("\n");
  return 1;
}

int DriveReady(int drive) {
  switch (NotReadyAnswer(drive, "reading")) {
    case 'R':
      return kDone;
    case 'F':
      return kError;
    default:
      return kEndedByUser;  // aborted, or ended with Ctrl-C
  }
}

int ReadWholeFile(const char* path, std::vector<unsigned char>& bytes) {
  int handle = -1;
  if (dos::_dos_open(path, dos::O_RDONLY, &handle) != 0) {
    return 0;
  }
  bytes.clear();
  std::vector<unsigned char> chunk(kChunk);
  unsigned count = 0;
  int ok = 1;
  for (;;) {
    if (dos::_dos_read(handle, chunk.data(), kChunk, &count) != 0) {
      ok = 0;
      break;
    }
    if (count == 0) {
      break;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + count);
  }
  dos::_dos_close(handle);
  return ok;
}

int WriteWholeFile(const char* path, const std::vector<unsigned char>& bytes) {
  int handle = -1;
  if (dos::_dos_creat(path, dos::_A_NORMAL, &handle) != 0) {
    return 0;
  }
  unsigned written = 0;
  unsigned size = static_cast<unsigned>(bytes.size());
  int ok = dos::_dos_write(handle, bytes.data(), size, &written) == 0 && written == size;
  ok = dos::_dos_close(handle) == 0 && ok;
  return ok;
}

std::string SetFileName(int drive, const char* root, const char* kind, int diskette) {
  char name[96];
  std::snprintf(name, sizeof name, "%c:%s%s.%03d", 'A' + drive - 1, root, kind, diskette);
  return name;
}

bool SplitPath(const std::string& text, PathParts& parts) {
  parts = PathParts{};
  std::string rest = text;
  parts.drive = DriveOf(text);
  if (parts.drive != 0) {
    rest = text.substr(2);
  } else {
    parts.drive = dos::_getdrive();
  }
  char current[80];
  if (!DriveExists(parts.drive) || dos::_getdcwd(parts.drive, current, sizeof current) == nullptr) {
    return false;
  }
  std::string whole = rest;
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
    whole = std::string(current + 2) + "\\" + rest;  // after "X:"
  }
  std::vector<std::string> components;
  std::string component;
  for (std::size_t i = 0; i <= whole.size(); i++) {
    char c = i < whole.size() ? whole[i] : '\\';
    if (c != '\\' && c != '/') {
      component += c;
      continue;
    }
    if (component == "..") {
      if (components.empty()) {
        return false;
      }
      components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(Upper(component));
    }
    component.clear();
  }
  int ends_in_directory = whole.empty() || whole.back() == '\\' || whole.back() == '/' ||
                          rest.empty() || rest == "." || rest == "..";
  parts.pattern = "*.*";
  if (!ends_in_directory && !components.empty()) {
    std::string last = components.back();
    components.pop_back();
    for (const std::string& part : components) {
      parts.directory += (parts.directory.empty() ? "" : "\\") + part;
    }
    dos::find_t found{};
    std::string named = FullName(parts.drive, parts.directory, last);
    int is_directory =
        last.find_first_of("*?") == std::string::npos &&
        dos::_dos_findfirst(named.c_str(), dos::_A_SUBDIR | dos::_A_HIDDEN | dos::_A_SYSTEM,
                            &found) == 0 &&
        (found.attrib & dos::_A_SUBDIR) != 0;
    if (is_directory) {
      parts.directory += (parts.directory.empty() ? "" : "\\") + last;
    } else {
      parts.pattern = last;
    }
    return true;
  }
  for (const std::string& part : components) {
    parts.directory += (parts.directory.empty() ? "" : "\\") + part;
  }
  return true;
}

std::string FullName(int drive, const std::string& directory, const std::string& name) {
  std::string path(1, static_cast<char>('A' + drive - 1));
  path += ":\\";
  if (!directory.empty()) {
    path += directory + "\\";
  }
  return path + name;
}

std::string ShownName(const std::string& directory, const std::string& name) {
  return directory.empty() ? "\\" + name : "\\" + directory + "\\" + name;
}

int SameText(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

}  // namespace backup_media

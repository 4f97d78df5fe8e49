/*
 * Parses command lines and paths, turns prompt answers into results, and reads and writes whole
 * files through the DOS calls, keeping no state between calls. SplitPath takes the drive from
 * DriveOf or the current one, and uses FullName to ask the disk whether the last component is a
 * directory. ParseDate and ParseTime let Numbers check the shape of the text and then check the
 * ranges themselves. The file functions give 1 for success, unlike the exit statuses, where kDone
 * is 0.
 */
#include "command/backup_media.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "command/keys.h"
#include "command/support.h"
#include "platform/dos.h"

namespace backup_media {

// The header spells the mask as a number; the build stops here if it ever differs from the DOS
// attribute bits.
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
      // The word is stored before the end test, so the last one isn't lost; a slash then starts
      // the next word. A:/S gives A:, then /S.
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

// A failed open leaves bytes as it was; a failed read returns 0 with the chunks read so far still
// in it. An empty file succeeds with no bytes.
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
  // A full disk can show as a successful call with a short count, so the count is compared too.
  // The close stands before && ok so that the handle is released even after a failed write.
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
    // At the root, current already ends in a backslash; the doubled one makes an empty component,
    // which the loop drops.
    whole = std::string(current + 2) + "\\" + rest;  // after "X:"
  }
  std::vector<std::string> components;
  std::string component;
  // One turn past the end supplies a closing backslash that stores the last component. With
  // C:\WORK current, ..\LETTERS\*.TXT becomes \WORK\..\LETTERS\*.TXT: WORK is pushed and popped,
  // leaving LETTERS and *.TXT.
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
    // Asking for _A_SUBDIR finds plain files as well, so the attribute is tested on the result.
    // Wildcards are left out because their first match could happen to be a directory. A name that
    // isn't found becomes the pattern, and SplitPath still succeeds.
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

bool SwitchValue(const std::string& word, char letter, std::string& value) {
  // The letter must be passed in upper case, since the word's letter is converted and this one is
  // not. /D: alone succeeds with an empty value.
  if (word.size() < 3 || word[0] != '/' ||
      std::toupper(static_cast<unsigned char>(word[1])) != letter || word[2] != ':') {
    return false;
  }
  value = word.substr(3);
  return true;
}

namespace {

// Numbers separated by one of separators, at most count of them; false on
// anything else or an empty number.
bool Numbers(const std::string& text, const char* separators, int most, std::vector<int>& out) {
  // The list starts with one number in progress, and a separator opens another. The limit of four
  // digits keeps the int from overflowing; a trailing separator leaves digits at 0 and fails.
  out.assign(1, 0);
  int digits = 0;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      if (++digits > 4) {
        return false;
      }
      out.back() = out.back() * 10 + (c - '0');
    } else if (std::strchr(separators, c) != nullptr && digits > 0 &&
               static_cast<int>(out.size()) < most) {
      out.push_back(0);
      digits = 0;
    } else {
      return false;
    }
  }
  return digits > 0;
}

}  // namespace

bool ParseDate(const std::string& text, unsigned& date) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<int> parts;
  if (!Numbers(text, "-.", 3, parts) || parts.size() != 3) {
    return false;
  }
  int month = parts[0];
  int day = parts[1];
  int year = parts[2];
  if (year < 100) {
    year += year >= 80 ? 1900 : 2000;
  }
  // The month is checked before it indexes kDays. February passes with 29 there and the leap-year
  // test follows; 2100 is the one century year in range that is no leap year. The packed year has
  // 7 bits, so 1980 + 127 = 2107 is the end.
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
      (month == 2 && day == 29 && (year % 4 != 0 || year == 2100))) {
    return false;
  }
  // 3-14-91 packs as 11 << 9 | 3 << 5 | 14, which is 5632 + 96 + 14 = 5742.
  date = static_cast<unsigned>((year - 1980) << 9 | month << 5 | day);
  return true;
}

bool ParseTime(const std::string& text, unsigned& time) {
  std::vector<int> parts;
  if (!Numbers(text, ":.", 3, parts) || parts.size() < 2) {
    return false;
  }
  int hour = parts[0];
  int minute = parts[1];
  int second = parts.size() == 3 ? parts[2] : 0;
  if (hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  // Seconds are kept in steps of two, so an odd one is rounded down: 13:45:31 packs as 26624 +
  // 1440 + 15 = 28079.
  time = static_cast<unsigned>(hour << 11 | minute << 5 | second / 2);
  return true;
}

}  // namespace backup_media

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/programs/programs.h"

namespace kv {

namespace {

// The characters DOS allows in a file name besides letters and digits.
constexpr std::string_view kNamePunctuation = "!#$%&'()-@^_`{}~";

bool isDosNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
         kNamePunctuation.find(c) != std::string_view::npos;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The program part of a DOS program name, lower-cased; empty when the name
// is not one DOS could have run.
std::string programStem(std::string_view dosName) {
  std::size_t separator = dosName.find_last_of("\\/:");
  std::string_view file =
      separator == std::string_view::npos ? dosName : dosName.substr(separator + 1);
  std::size_t dot = file.find('.');
  std::string_view stem = file.substr(0, dot);
  if (dot != std::string_view::npos) {
    std::string_view extension = file.substr(dot + 1);
    if (!equalsIgnoringCase(extension, "EXE") && !equalsIgnoringCase(extension, "COM")) {
      return {};
    }
  }
  if (stem.empty() || stem.size() > 8) {
    return {};
  }
  std::string lowered;
  for (char c : stem) {
    if (!isDosNameCharacter(c)) {
      return {};
    }
    lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lowered;
}

// The directory our own programs are installed in: KV_PROGRAM_DIR when set,
// otherwise the directory of the running executable.
std::string programDirectory() {
  const char* configured = std::getenv("KV_PROGRAM_DIR");
  if (configured != nullptr && *configured != '\0') {
    return configured;
  }
  return executableDirectory();
}

// The host executable of that name in the program directory, when installed.
std::optional<std::string> installedProgram(const std::string& hostName) {
  std::string directory = programDirectory();
  if (hostName.empty() || directory.empty()) {
    return std::nullopt;
  }
  std::string path = directory + "/" + hostName;
  struct ::stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      ::access(path.c_str(), X_OK) != 0) {
    return std::nullopt;
  }
  return path;
}

}  // namespace

std::string executableDirectory() {
  std::array<char, 4096> self{};
  ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) {
    return {};
  }
  std::string path(self.data(), static_cast<std::size_t>(length));
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::optional<std::string> hostProgram(const char* dosName) {
  if (dosName == nullptr) {
    return std::nullopt;
  }
  std::string stem = programStem(dosName);
  // DOS's own interpreter is ours.
  return installedProgram(stem == "command" ? "kvcommand" : stem);
}

bool isDosFileNamed(const char* dosPath, const char* fileName) {
  if (dosPath == nullptr) {
    return false;
  }
  std::string_view path(dosPath);
  std::size_t separator = path.find_last_of("\\/:");
  return equalsIgnoringCase(separator == std::string_view::npos ? path : path.substr(separator + 1),
                            fileName);
}

}  // namespace kv

#include "platform/dosfs/host_path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

#include "platform/core/machine.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/drive_map.h"

namespace kv {

namespace {

// The DOS names of one host directory, by DOS name.
struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  std::vector<std::pair<std::string, std::string>> names;  // DOS name, host name
  std::unordered_map<std::string, std::size_t> byDosName;
};

constexpr std::size_t kCachedListings = 32;

std::unordered_map<std::string, Listing>& listingCache() {
  static std::unordered_map<std::string, Listing> cache;
  return cache;
}

Listing readListing(const std::string& hostDirectory) {
  Listing listing;
  std::vector<std::string> hostNames;
  if (DIR* directory = ::opendir(hostDirectory.c_str())) {
    while (const dirent* entry = ::readdir(directory)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") {
        hostNames.push_back(std::move(name));
      }
    }
    ::closedir(directory);
  }
  std::sort(hostNames.begin(), hostNames.end());
  std::vector<std::string> dosNames = ShortNames::assign(hostNames);
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    listing.names.emplace_back(dosNames[i], hostNames[i]);
  }
  std::sort(listing.names.begin(), listing.names.end());
  for (std::size_t i = 0; i < listing.names.size(); ++i) {
    listing.byDosName.emplace(listing.names[i].first, i);
  }
  return listing;
}

// A directory changed within the last moments may change again within the same
// tick of its time stamp, so only settled directories are remembered.
const Listing& listingOf(const std::string& hostDirectory) {
  static Listing uncached;
  struct ::stat info {};
  auto& cache = listingCache();
  if (::stat(hostDirectory.c_str(), &info) != 0) {
    cache.erase(hostDirectory);
    uncached = Listing{};
    return uncached;
  }
  auto found = cache.find(hostDirectory);
  if (found != cache.end() && found->second.device == info.st_dev &&
      found->second.inode == info.st_ino && found->second.modified.tv_sec == info.st_mtim.tv_sec &&
      found->second.modified.tv_nsec == info.st_mtim.tv_nsec) {
    return found->second;
  }
  Listing listing = readListing(hostDirectory);
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.modified = info.st_mtim;
  if (std::time(nullptr) - info.st_mtim.tv_sec < 2) {
    cache.erase(hostDirectory);
    uncached = std::move(listing);
    return uncached;
  }
  if (cache.size() >= kCachedListings) {
    cache.clear();
  }
  return cache[hostDirectory] = std::move(listing);
}

std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

// True when target is one of the directories on the way down, or above them:
// a link there would lead the tree round in a circle.
bool leadsBack(const std::string& target, const std::vector<std::string>& chain) {
  for (const std::string& level : chain) {
    if (target == "/" || level == target ||
        (level.size() > target.size() && level.compare(0, target.size(), target) == 0 &&
         level[target.size()] == '/')) {
      return true;
    }
  }
  return false;
}

std::optional<DosEntry> describe(const HostDirectory& directory, const std::string& dosName,
                                 const std::string& hostName) {
  DosEntry entry;
  entry.dosName = dosName;
  entry.hostPath = directory.hostPath + "/" + hostName;
  struct ::stat info {};
  if (::stat(entry.hostPath.c_str(), &info) != 0) {
    return std::nullopt;  // a dangling or looping link
  }
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return std::nullopt;  // devices, pipes and sockets are no DOS files
  }
  entry.directory = S_ISDIR(info.st_mode);
  if (entry.directory) {
    struct ::stat link {};
    if (::lstat(entry.hostPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        leadsBack(realPath(entry.hostPath), directory.realChain)) {
      return std::nullopt;
    }
  }
  entry.dotFile = hostName[0] == '.';
  entry.ownerWritable = (info.st_mode & S_IWUSR) != 0;
  entry.size = entry.directory ? 0 : static_cast<std::uint64_t>(info.st_size);
  entry.modified = info.st_mtim.tv_sec;
  return entry;
}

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

DosError HostPathResolver::parse(const char* path, bool wildcards, DosPath& out) {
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
  std::size_t directoryCount = out.components.empty() ? 0 : out.components.size() - 1;
  std::string directory = "\\" + joinDosComponents(out.components, directoryCount);
  std::string whole = "X:\\" + joinDosComponents(out.components, out.components.size());
  if (directory.size() > kMaxDosDirectory || whole.size() > kMaxDosPathText) {
    return DosError::pathNotFound;
  }
  return DosError::none;
}

DosError HostPathResolver::openDirectory(int drive, const std::vector<std::string>& components,
                                         std::size_t count, HostDirectory& out) {
  out = HostDirectory{};
  out.drive = drive;
  if (driveSlot(drive) == nullptr) {
    return DosError::invalidDrive;
  }
  out.hostPath = driveRootDirectory(drive);
  if (out.hostPath.empty()) {
    return DosError::notReady;
  }
  out.realChain.push_back(realPath(out.hostPath));
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<DosEntry> entry = find(out, components[i]);
    if (!entry || !entry->directory) {
      return DosError::pathNotFound;
    }
    out = enter(out, *entry);
  }
  return DosError::none;
}

HostDirectory HostPathResolver::enter(const HostDirectory& directory, const DosEntry& entry) {
  HostDirectory inner = directory;
  inner.components.push_back(entry.dosName);
  inner.hostPath = entry.hostPath;
  inner.realChain.push_back(realPath(entry.hostPath));
  return inner;
}

DosError HostPathResolver::openParent(const char* path, bool wildcards, HostDirectory& directory,
                                      std::string& name) {
  DosPath parsed;
  if (DosError error = parse(path, wildcards, parsed); error != DosError::none) {
    return error;
  }
  if (parsed.components.empty()) {
    // The root has no name in a directory.
    DosError error = openDirectory(parsed.drive, parsed.components, 0, directory);
    return error != DosError::none ? error : DosError::fileNotFound;
  }
  name = parsed.components.back();
  DosError error =
      openDirectory(parsed.drive, parsed.components, parsed.components.size() - 1, directory);
  if (error == DosError::none && parsed.endsWithSeparator) {
    return DosError::fileNotFound;
  }
  return error;
}

DosError HostPathResolver::openWhole(const char* path, HostDirectory& directory) {
  DosPath parsed;
  if (DosError error = parse(path, false, parsed); error != DosError::none) {
    return error;
  }
  if (("\\" + joinDosComponents(parsed.components, parsed.components.size())).size() >
      kMaxDosDirectory) {
    return DosError::pathNotFound;
  }
  return openDirectory(parsed.drive, parsed.components, parsed.components.size(), directory);
}

std::optional<DosEntry> HostPathResolver::find(const HostDirectory& directory,
                                               const std::string& dosName) {
  const Listing& listing = listingOf(directory.hostPath);
  auto found = listing.byDosName.find(dosName);
  if (found == listing.byDosName.end()) {
    return std::nullopt;
  }
  return describe(directory, dosName, listing.names[found->second].second);
}

std::vector<DosEntry> HostPathResolver::list(const HostDirectory& directory,
                                             const WildcardMatcher& names) {
  std::vector<DosEntry> entries;
  const Listing& listing = listingOf(directory.hostPath);
  for (const auto& [dosName, hostName] : listing.names) {
    if (!names.matches(dosName)) {
      continue;
    }
    if (auto entry = describe(directory, dosName, hostName)) {
      entries.push_back(std::move(*entry));
    }
  }
  return entries;
}

std::size_t HostPathResolver::entryCount(const std::string& hostDirectory) {
  return listingOf(hostDirectory).names.size();
}

std::int64_t HostPathResolver::modifiedTime(const std::string& hostPath) {
  struct ::stat info {};
  return ::stat(hostPath.c_str(), &info) == 0 ? info.st_mtim.tv_sec : 0;
}

void HostPathResolver::forgetAll() { listingCache().clear(); }

void HostPathResolver::forget(const std::string& hostDirectory) {
  listingCache().erase(hostDirectory);
}

}  // namespace kv

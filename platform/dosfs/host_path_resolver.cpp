#include "platform/dosfs/host_path_resolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

#include "platform/core/machine.h"
#include "platform/dosfs/directory_watch.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/drive_map.h"
#include "platform/dosfs/kept_names.h"

namespace kv {

namespace {

struct ListedName {
  std::string dosName;
  std::string hostName;
  bool directory;  // the host listed a directory itself, no link to one
  bool operator<(const ListedName& other) const { return dosName < other.dosName; }
};

// The DOS names of one host directory, by DOS name.
struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  int watch = -1;  // the host tells of changes to the directory through this watch
  std::vector<ListedName> names;
  std::unordered_map<std::string, std::size_t> byDosName;
  // The details of its plain files, by host name, kept until the watch tells
  // of a change to one. A file with a second name elsewhere can change
  // unseen there, so only a file of one name is kept.
  std::unordered_map<std::string, DosEntry> details;
};

constexpr std::size_t kCachedListings = 256;

std::unordered_map<std::string, Listing>& listingCache() {
  static std::unordered_map<std::string, Listing> cache;
  return cache;
}

void dropListing(std::unordered_map<std::string, Listing>::iterator listing) {
  DirectoryWatch::instance().release(listing->second.watch);
  listingCache().erase(listing);
}

void dropAllListings() {
  auto& cache = listingCache();
  for (const auto& [path, listing] : cache) {
    DirectoryWatch::instance().release(listing.watch);
  }
  cache.clear();
}

// Forgets a listing the host has changed the names of since it was read, and
// the details of an entry whose contents or attributes it has changed.
void dropChangedListing(int watch, const std::string& name, bool contentsOnly) {
  if (watch < 0) {
    dropAllListings();
    return;
  }
  auto& cache = listingCache();
  for (auto listing = cache.begin(); listing != cache.end();) {
    auto next = std::next(listing);
    if (listing->second.watch == watch) {
      if (!contentsOnly) {
        dropListing(listing);
      } else if (name.empty()) {
        listing->second.details.clear();  // the directory's own permissions
      } else {
        listing->second.details.erase(name);
      }
    }
    listing = next;
  }
}

Listing readListing(const std::string& hostDirectory, const struct ::stat& info) {
  Listing listing;
  std::vector<std::pair<std::string, bool>> found;  // host name, a directory
  if (DIR* directory = ::opendir(hostDirectory.c_str())) {
    while (const dirent* entry = ::readdir(directory)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") {
        found.emplace_back(std::move(name), entry->d_type == DT_DIR);
      }
    }
    ::closedir(directory);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> hostNames;
  for (const auto& [name, isDirectory] : found) {
    hostNames.push_back(name);
  }
  // Every process of the machine gives a host name the DOS name it was first
  // handed out under.
  Machine::Lock lock(Machine::instance());
  KeptNames kept(info.st_dev, info.st_ino);
  std::vector<std::string> dosNames = ShortNames::assign(hostNames, kept);
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (dosNames[i].empty() ||
        (!kept.dosNameOf(hostNames[i]) && !kept.keep(hostNames[i], dosNames[i]))) {
      continue;  // a name that cannot be kept is not shown
    }
    listing.names.push_back({dosNames[i], hostNames[i], found[i].second});
  }
  std::sort(listing.names.begin(), listing.names.end());
  for (std::size_t i = 0; i < listing.names.size(); ++i) {
    listing.byDosName.emplace(listing.names[i].dosName, i);
  }
  return listing;
}

bool sameDirectory(const Listing& listing, const struct ::stat& info) {
  return listing.device == info.st_dev && listing.inode == info.st_ino &&
         listing.modified.tv_sec == info.st_mtim.tv_sec &&
         listing.modified.tv_nsec == info.st_mtim.tv_nsec;
}

// A listing is remembered while the host watches its directory for changes.
// Without a watch only a settled directory is remembered: one changed within
// the last moments may change again within the same tick of its time stamp.
Listing& listingOf(const std::string& hostDirectory) {
  static Listing uncached;
  auto& cache = listingCache();
  DirectoryWatch::instance().listen(dropChangedListing);
  DirectoryWatch::instance().collect();
  auto found = cache.find(hostDirectory);
  struct ::stat info {};
  if (::stat(hostDirectory.c_str(), &info) != 0) {
    if (found != cache.end()) {
      dropListing(found);
    }
    uncached = Listing{};
    return uncached;
  }
  if (found != cache.end()) {
    if (sameDirectory(found->second, info)) {
      return found->second;
    }
    dropListing(found);
  }
  if (cache.size() >= kCachedListings) {
    dropAllListings();
  }
  // Watched before it is read, so a change made while it is read is not missed.
  int watch = DirectoryWatch::instance().add(hostDirectory);
  Listing listing = readListing(hostDirectory, info);
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.modified = info.st_mtim;
  listing.watch = watch;
  if (watch < 0 && std::time(nullptr) - info.st_mtim.tv_sec < 2) {
    uncached = std::move(listing);
    return uncached;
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

bool isInside(const std::string& path, const std::string& root) {
  return root == "/" || path == root ||
         (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
          path[root.size()] == '/');
}

// One entry's details, read through the directory's descriptor when one is
// open (a shorter walk for the host than the whole path); keepable tells
// whether they may be kept while the directory's watch is quiet.
std::optional<DosEntry> describe(const HostDirectory& directory, const std::string& dosName,
                                 const std::string& hostName, int descriptor = -1,
                                 bool* keepable = nullptr) {
  DosEntry entry;
  entry.dosName = dosName;
  entry.hostPath = directory.hostPath + "/" + hostName;
  const int base = descriptor >= 0 ? descriptor : AT_FDCWD;
  const char* name = descriptor >= 0 ? hostName.c_str() : entry.hostPath.c_str();
  struct ::stat info {};
  if (::fstatat(base, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  const bool link = S_ISLNK(info.st_mode);
  if (link) {
    // A diskette may come from anywhere: a link on it that leads off it is not
    // followed, so nothing done on the diskette reaches the user's own files.
    const DriveSlot* slot = driveSlot(directory.drive);
    if (slot != nullptr && slot->kind == DriveKind::diskette &&
        !isInside(realPath(entry.hostPath), directory.realChain.front())) {
      return std::nullopt;
    }
    if (::fstatat(base, name, &info, 0) != 0) {
      return std::nullopt;  // a dangling or looping link
    }
  }
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return std::nullopt;  // devices, pipes and sockets are no DOS files
  }
  entry.directory = S_ISDIR(info.st_mode);
  if (entry.directory) {
    entry.link = link;
    if (entry.link && leadsBack(realPath(entry.hostPath), directory.realChain)) {
      return std::nullopt;
    }
  }
  entry.dotFile = hostName[0] == '.';
  entry.ownerWritable = (info.st_mode & S_IWUSR) != 0;
  entry.size = entry.directory ? 0 : static_cast<std::uint64_t>(info.st_size);
  entry.modified = info.st_mtim.tv_sec;
  entry.inode = info.st_ino;
  entry.changed = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
  if (keepable != nullptr) {
    *keepable = !link && !entry.directory && info.st_nlink == 1;
  }
  return entry;
}

}  // namespace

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
  // Below a real directory a real sub-directory's real path is known without asking the host.
  inner.realChain.push_back(entry.link ? realPath(entry.hostPath)
                                       : directory.realChain.back() +
                                             entry.hostPath.substr(directory.hostPath.size()));
  return inner;
}

DosError HostPathResolver::openParent(const DosPath& path, HostDirectory& directory,
                                      std::string& name) {
  if (path.isRoot()) {
    // The root has no name in a directory.
    DosError error = openDirectory(path.drive, path.components, 0, directory);
    return error != DosError::none ? error : DosError::fileNotFound;
  }
  name = path.components.back();
  DosError error = openDirectory(path.drive, path.components, path.parentCount(), directory);
  if (error == DosError::none && path.endsWithSeparator) {
    return DosError::fileNotFound;
  }
  return error;
}

DosError HostPathResolver::openWhole(const DosPath& path, HostDirectory& directory) {
  if (("\\" + joinDosComponents(path.components, path.components.size())).size() >
      kMaxDosDirectory) {
    return DosError::pathNotFound;
  }
  return openDirectory(path.drive, path.components, path.components.size(), directory);
}

std::optional<DosEntry> HostPathResolver::find(const HostDirectory& directory,
                                               const std::string& dosName) {
  const Listing& listing = listingOf(directory.hostPath);
  auto found = listing.byDosName.find(dosName);
  if (found == listing.byDosName.end()) {
    return std::nullopt;
  }
  return describe(directory, dosName, listing.names[found->second].hostName);
}

std::optional<DosEntry> HostPathResolver::findHostName(const HostDirectory& directory,
                                                       const std::string& hostName) {
  for (const ListedName& name : listingOf(directory.hostPath).names) {
    if (name.hostName == hostName) {
      return describe(directory, name.dosName, name.hostName);
    }
  }
  return std::nullopt;
}

std::vector<DosEntry> HostPathResolver::list(const HostDirectory& directory,
                                             const WildcardMatcher& names, bool directories) {
  std::vector<DosEntry> entries;
  Listing& listing = listingOf(directory.hostPath);
  int descriptor = -1;
  bool opened = false;  // the directory, once an entry must be read from the host
  for (const ListedName& name : listing.names) {
    if ((name.directory && !directories) || !names.matches(name.dosName)) {
      continue;
    }
    if (auto known = listing.details.find(name.hostName); known != listing.details.end()) {
      entries.push_back(known->second);
      continue;
    }
    if (!opened) {
      descriptor = ::open(directory.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      opened = true;
    }
    bool keepable = false;
    std::optional<DosEntry> entry =
        describe(directory, name.dosName, name.hostName, descriptor, &keepable);
    if (!entry || (entry->directory && !directories)) {
      continue;
    }
    if (keepable && listing.watch >= 0) {
      listing.details.emplace(name.hostName, *entry);
    }
    entries.push_back(std::move(*entry));
  }
  if (descriptor >= 0) {
    ::close(descriptor);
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

void HostPathResolver::made(const HostDirectory& directory, const std::string& name) {
  forget(directory.hostPath);
  struct ::stat info {};
  if (::stat(directory.hostPath.c_str(), &info) == 0) {
    Machine::Lock lock(Machine::instance());
    KeptNames(info.st_dev, info.st_ino).claim(name);
  }
}

void HostPathResolver::forgetAll() { dropAllListings(); }

void HostPathResolver::forget(const std::string& hostDirectory) {
  auto& cache = listingCache();
  if (auto found = cache.find(hostDirectory); found != cache.end()) {
    dropListing(found);
  }
}

}  // namespace kv

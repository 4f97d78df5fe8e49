#include "platform/dosfs/host_path_resolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/core/host_io.h"
#include "platform/core/machine.h"
#include "platform/dosfs/directory_watch.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/drive_map.h"
#include "platform/dosfs/kept_names.h"

namespace kv {

namespace {

struct ListedName {
  std::string hostName;
  unsigned char type;  // as the host lists it: DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN...
  // A directory itself, no link to one.
  bool directory() const { return type == DT_DIR; }
  // Only a link, or a name the host lists without its type, may be a directory too.
  bool maybeDirectory() const { return type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN; }
};

// Counts every name a held listing has lost and every listing gone: a way
// through listings opened before is the same while it stays.
std::uint64_t namesLost = 0;

// The DOS names of one host directory, by DOS name, kept while the host's
// watch on it is quiet. The machine's own changes are made to it in place;
// the host's are read back name by name as the watch tells of them.
struct Listing {
  using Names = std::map<std::string, ListedName>;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  bool modifiedKnown = true;  // until a change of its names moves the time
  int watch = -1;             // the host tells of changes to the directory through this watch
  // Whether the watch hears of the details of the entries too: only then are
  // details and the directory's own time kept. A directory the machine only
  // writes into is told of no write of its own.
  bool detailsWatched = false;
  std::uint64_t lastUse = 0;
  const std::string* heldAt = nullptr;  // its path as the key it is held under
  std::size_t countedNames = 0;         // the names it held when it was remembered
  Names names;                          // by DOS name, in order
  std::unordered_map<std::string_view, Names::iterator> byHostName;
  // The details of its plain files, by host name, kept until the watch tells
  // of a change to one. A file with a second name elsewhere can change
  // unseen there, so only a file of one name is kept.
  std::unordered_map<std::string, DosEntry> details;

  // The name looked up, made or passed last: a copy asks for the names of a
  // directory in their order, each next to the one before, so the way down
  // the tree (a miss of the cache at each step) is taken only out of order.
  Names::iterator place;
  bool placeKnown = false;

  // The name's entry, or the end.
  Names::iterator find(const std::string& dosName) {
    if (placeKnown) {
      if (place->first == dosName) {
        return place;
      }
      if (place->first < dosName) {
        auto next = std::next(place);
        if (next == names.end() || dosName < next->first) {
          return names.end();  // between the two
        }
        if (next->first == dosName) {
          place = next;
          return next;
        }
      }
    }
    auto found = names.lower_bound(dosName);
    if (found != names.end() && found->first == dosName) {
      place = found;
      placeKnown = true;
      return found;
    }
    placeKnown = found != names.begin();
    if (placeKnown) {
      place = std::prev(found);
    }
    return names.end();
  }
  void add(const std::string& dosName, const std::string& hostName, unsigned char type) {
    addBefore(names.end(), dosName, hostName, type);
  }
  // The same, the name's place guessed: names added in order go in at once.
  void addBefore(Names::iterator hint, const std::string& dosName, const std::string& hostName,
                 unsigned char type) {
    const std::size_t before = names.size();
    auto name = names.emplace_hint(hint, dosName, ListedName{hostName, type});
    if (names.size() != before) {
      byHostName.emplace(name->second.hostName, name);
      place = name;
      placeKnown = true;
    }
  }
  void erase(const std::string& hostName) {
    // Details are kept of listed names alone.
    if (auto found = byHostName.find(hostName); found != byHostName.end()) {
      details.erase(hostName);
      Names::iterator name = found->second;
      byHostName.erase(found);
      if (placeKnown && place == name) {
        placeKnown = false;
      }
      names.erase(name);
      ++namesLost;
    }
  }
};

// As many listings as a walk of a large tree comes back to, and no more names
// in all than a few large directories hold.
constexpr std::size_t kCachedListings = 4096;
constexpr std::size_t kCachedNames = std::size_t{1} << 18;

std::size_t& cachedNames() {
  static std::size_t count = 0;
  return count;
}

// Never destroyed: a program that ends has no need to take apart what it
// remembered, thousands of listings after a walk.
std::unordered_map<std::string, Listing>& listingCache() {
  static auto& cache = *new std::unordered_map<std::string, Listing>;
  return cache;
}

// The held listings by their watch, so news of one directory is not looked
// for in every listing.
std::unordered_multimap<int, std::string>& listingsByWatch() {
  static auto& byWatch = *new std::unordered_multimap<int, std::string>;
  return byWatch;
}

// The changes of names the machine has made itself and its watch is still to
// tell of, by watch and host name, each with the path of the listing it was
// made to (the key of its held listing, which outlives them: a listing
// dropped takes those of its watch along); the changes of one name in the
// order they were made.
struct OwnChangeOrder {
  using is_transparent = void;
  template <typename One, typename Other>
  bool operator()(const One& one, const Other& other) const {
    return one.first != other.first ? one.first < other.first
                                    : std::string_view(one.second) < std::string_view(other.second);
  }
};
using OwnChangeKey = std::pair<int, std::string_view>;
using OwnChanges = std::multimap<std::pair<int, std::string>, const std::string*, OwnChangeOrder>;
OwnChanges& ownChanges() {
  static OwnChanges expected;
  return expected;
}

void expectOwnChange(int watch, const std::string& hostName, const std::string& listingPath) {
  ownChanges().emplace(OwnChanges::key_type{watch, hostName}, &listingPath);
}

// The path of the listing the machine's own change was made to, if the news
// is of one.
const std::string* tookOwnChange(int watch, const std::string& hostName) {
  auto& expected = ownChanges();
  const OwnChangeKey key{watch, hostName};
  auto found = expected.lower_bound(key);
  if (found == expected.end() || found->first.first != watch || found->first.second != hostName) {
    return nullptr;
  }
  const std::string* listingPath = found->second;
  expected.erase(found);
  return listingPath;
}

// The held listings in the order of their paths, so those below a directory
// are found together.
std::set<std::string_view>& heldPaths() {
  static auto& paths = *new std::set<std::string_view>;
  return paths;
}

// The directories above a drive's root or above a listing held without its
// parent's, each watched for its own move or removal alone: no watch on a
// directory hears of the moves of those above it.
struct WatchedAncestor {
  std::string path;
  int watch;
};
std::vector<WatchedAncestor>& watchedAncestors() {
  static auto& ancestors = *new std::vector<WatchedAncestor>;
  return ancestors;
}

void releaseAncestors() {
  for (const WatchedAncestor& ancestor : watchedAncestors()) {
    DirectoryWatch::instance().release(ancestor.watch);
  }
  watchedAncestors().clear();
}

void eraseListing(std::unordered_map<std::string, Listing>::iterator listing) {
  ++namesLost;
  int watch = listing->second.watch;
  auto [first, last] = listingsByWatch().equal_range(watch);
  for (auto held = first; held != last; ++held) {
    if (held->second == listing->first) {
      listingsByWatch().erase(held);
      break;
    }
  }
  DirectoryWatch::instance().release(watch);
  cachedNames() -= listing->second.countedNames;
  heldPaths().erase(listing->first);
  listingCache().erase(listing);
  auto& expected = ownChanges();
  expected.erase(expected.lower_bound(OwnChangeKey{watch, ""}),
                 expected.lower_bound(OwnChangeKey{watch + 1, ""}));
}

// Drops the listing of a directory and every one held below it: a directory
// moved or removed takes its whole tree along, and a fresh one made at its
// path is another, whose tree the host lists afresh.
void dropListingsFrom(const std::string& hostDirectory) {
  auto& paths = heldPaths();
  std::vector<std::string> dropped;
  if (paths.count(hostDirectory) != 0) {
    dropped.push_back(hostDirectory);
  }
  const std::string below = hostDirectory == "/" ? "/" : hostDirectory + "/";
  for (auto path = paths.lower_bound(below);
       path != paths.end() && path->compare(0, below.size(), below) == 0; ++path) {
    dropped.emplace_back(*path);
  }
  auto& cache = listingCache();
  for (const std::string& path : dropped) {
    if (auto listing = cache.find(path); listing != cache.end()) {
      eraseListing(listing);
    }
  }
}

void dropListing(std::unordered_map<std::string, Listing>::iterator listing) {
  dropListingsFrom(std::string(listing->first));
}

void dropAllListings() {
  auto& cache = listingCache();
  for (const auto& [path, listing] : cache) {
    DirectoryWatch::instance().release(listing.watch);
  }
  ++namesLost;
  cache.clear();
  cachedNames() = 0;
  heldPaths().clear();
  listingsByWatch().clear();
  ownChanges().clear();
  releaseAncestors();
}

// The host has moved or removed a directory watched for that alone.
void takeAncestorGone(int watch) {
  auto& ancestors = watchedAncestors();
  for (std::size_t i = 0; i < ancestors.size();) {
    if (ancestors[i].watch != watch) {
      ++i;
      continue;
    }
    const std::string path = std::move(ancestors[i].path);
    ancestors.erase(ancestors.begin() + static_cast<std::ptrdiff_t>(i));
    DirectoryWatch::instance().release(watch);
    dropListingsFrom(path);
  }
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
}

// Watches every directory above the one given for its own move or removal;
// false when the host cannot.
bool watchAncestors(const std::string& hostDirectory) {
  auto& ancestors = watchedAncestors();
  for (std::string path = parentOf(hostDirectory); !path.empty();
       path = path == "/" ? "" : parentOf(path)) {
    if (std::any_of(ancestors.begin(), ancestors.end(),
                    [&](const WatchedAncestor& known) { return known.path == path; })) {
      return true;  // and so is every one above it
    }
    const int watch = DirectoryWatch::instance().addForMoves(path);
    if (watch < 0) {
      return false;
    }
    ancestors.push_back({path, watch});
  }
  return true;
}

// Makes room for more: the quarter of the listings used longest ago go, so a
// walk of a large tree keeps the directories it comes back to.
void dropLeastUsed() {
  auto& cache = listingCache();
  std::vector<std::uint64_t> uses;
  uses.reserve(cache.size());
  for (const auto& [path, listing] : cache) {
    uses.push_back(listing.lastUse);
  }
  auto cut = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() / 4);
  std::nth_element(uses.begin(), cut, uses.end());
  std::vector<std::string> dropped;
  for (const auto& [path, listing] : cache) {
    if (listing.lastUse <= *cut) {
      dropped.push_back(path);
    }
  }
  for (const std::string& path : dropped) {
    dropListingsFrom(path);
  }
}

unsigned char typeOf(mode_t mode) {
  if (S_ISDIR(mode)) {
    return DT_DIR;
  }
  if (S_ISREG(mode)) {
    return DT_REG;
  }
  return S_ISLNK(mode) ? DT_LNK : DT_UNKNOWN;
}

// Reads one entry of a listing afresh after the host has changed its name:
// made, removed, or put in place of another.
void rereadName(const std::string& hostDirectory, Listing& listing, const std::string& hostName) {
  dropListingsFrom(hostDirectory + "/" + hostName);
  listing.erase(hostName);
  listing.modifiedKnown = false;
  struct ::stat info {};
  if (::fstatat(AT_FDCWD, (hostDirectory + "/" + hostName).c_str(), &info, AT_SYMLINK_NOFOLLOW) !=
      0) {
    return;
  }
  Machine::Lock lock(Machine::instance());
  KeptNames kept(listing.device, listing.inode);
  // Every process of the machine gives a host name the DOS name it was first
  // handed out under.
  std::string dosName = ShortNames::assign({hostName}, kept)[0];
  if (!dosName.empty()) {
    listing.add(dosName, hostName, typeOf(info.st_mode));
  }
}

// What the host tells of a change: the details of an entry whose contents or
// attributes changed are forgotten, a changed name is read again, a listing
// whose directory has gone is dropped.
void takeHostChange(int watch, const std::string& name, bool contentsOnly) {
  if (watch < 0) {
    dropAllListings();
    return;
  }
  if (!contentsOnly && name.empty()) {
    takeAncestorGone(watch);
  }
  // The listing the machine changed holds it already; another path to the
  // same directory reads it.
  const std::string* own = nullptr;
  if (!contentsOnly && !name.empty()) {
    own = tookOwnChange(watch, name);
  }
  auto& cache = listingCache();
  auto [first, last] = listingsByWatch().equal_range(watch);
  if (contentsOnly) {
    // Details alone are forgotten: every listing stays where it is held.
    for (auto held = first; held != last; ++held) {
      auto listing = cache.find(held->second);
      if (listing == cache.end()) {
        continue;
      }
      if (name.empty()) {
        listing->second.details.clear();  // the directory's own permissions or times
        listing->second.modifiedKnown = false;
      } else {
        listing->second.details.erase(name);
      }
    }
    return;
  }
  if (own != nullptr && first != last && std::next(first) == last && first->second == *own) {
    return;  // the one listing of the directory holds it
  }
  // Kept as text: reading one listing afresh may drop another.
  const std::optional<std::string> ownPath =
      own != nullptr ? std::optional<std::string>(*own) : std::nullopt;
  std::vector<std::string> paths;
  for (auto held = first; held != last; ++held) {
    paths.push_back(held->second);
  }
  for (const std::string& path : paths) {
    auto listing = cache.find(path);
    if (listing == cache.end()) {
      continue;
    }
    Listing& held = listing->second;
    if (name.empty()) {
      dropListing(listing);
    } else if (path != ownPath) {
      rereadName(path, held, name);
    }
  }
}

// Whether the file system of the open directory gives all it has left in one
// read of its names, as far as the buffer takes: then a read that left room
// for the longest name took the last of them. Asked once a device.
bool readsWhole(int descriptor, dev_t device) {
  static std::unordered_map<dev_t, bool> known;
  auto found = known.find(device);
  if (found == known.end()) {
    struct ::statfs system {};
    const bool whole = ::fstatfs(descriptor, &system) == 0 &&
                       (system.f_type == EXT4_SUPER_MAGIC || system.f_type == TMPFS_MAGIC);
    found = known.emplace(device, whole).first;
  }
  return found->second;
}

// The names of the open directory, read straight through its descriptor: a
// stream over it would ask the host again what the caller knows already.
Listing readListing(int descriptor, const struct ::stat& info) {
  Listing listing;
  std::vector<std::pair<std::string, unsigned char>> found;  // host name, its type
  alignas(dirent64) char buffer[32768];
  constexpr std::size_t kLongestEntry = (offsetof(dirent64, d_name) + NAME_MAX + 1 + 7) / 8 * 8;
  const bool whole = readsWhole(descriptor, info.st_dev);
  ssize_t length = 0;
  while ((length = ::getdents64(descriptor, buffer, sizeof buffer)) > 0) {
    for (ssize_t offset = 0; offset < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") {
        found.emplace_back(name, entry->d_type);
      }
    }
    if (whole && static_cast<std::size_t>(length) + kLongestEntry <= sizeof buffer) {
      break;
    }
  }
  if (found.empty()) {
    return listing;  // no names to hand out
  }
  // Their order sorted, not the names themselves: a number moves cheaper.
  std::vector<std::uint32_t> order(found.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return found[a].first < found[b].first; });
  std::vector<std::string> hostNames;
  hostNames.reserve(found.size());
  for (std::uint32_t i : order) {
    hostNames.push_back(std::move(found[i].first));
  }
  Machine::Lock lock(Machine::instance());
  KeptNames kept(info.st_dev, info.st_ino);
  std::vector<std::string> dosNames = ShortNames::assign(hostNames, kept);
  listing.byHostName.reserve(hostNames.size());
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!dosNames[i].empty()) {
      // Host names in order give DOS names mostly in order.
      listing.addBefore(listing.names.end(), dosNames[i], hostNames[i], found[order[i]].second);
    }
  }
  return listing;
}

bool sameDirectory(const Listing& listing, const struct ::stat& info) {
  return listing.device == info.st_dev && listing.inode == info.st_ino &&
         listing.modified.tv_sec == info.st_mtim.tv_sec &&
         listing.modified.tv_nsec == info.st_mtim.tv_nsec;
}

// The listing held of a directory, if one is held, as it is: news of the
// machine's own change just made must come in after it is expected.
Listing* heldListing(const std::string& hostDirectory) {
  auto& cache = listingCache();
  auto found = cache.find(hostDirectory);
  return found == cache.end() ? nullptr : &found->second;
}

std::uint64_t nextUse() {
  static std::uint64_t uses = 0;
  return ++uses;
}

// The listing of the open directory, read now, kept under the watch given.
Listing freshListing(int descriptor, const struct ::stat& info, int watch, bool detailsWatched) {
  Listing listing = readListing(descriptor, info);
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.modified = info.st_mtim;
  listing.watch = watch;
  listing.detailsWatched = detailsWatched && watch >= 0;
  listing.lastUse = nextUse();
  return listing;
}

// Whether one more listing of that many names is remembered without
// forgetting another.
bool roomFor(const Listing& listing) {
  return listingCache().size() < kCachedListings &&
         cachedNames() + listing.names.size() <= kCachedNames;
}

Listing& remember(const std::string& hostDirectory, Listing listing) {
  auto& cache = listingCache();
  while (!cache.empty() && !roomFor(listing)) {
    dropLeastUsed();
  }
  // The watch of the parent's listing hears of this directory's moves, and
  // those above it of theirs; without it those above are watched for moves.
  const Listing* parent = heldListing(parentOf(hostDirectory));
  if (listing.watch >= 0 && (parent == nullptr || parent->watch < 0) &&
      !watchAncestors(hostDirectory)) {
    DirectoryWatch::instance().release(listing.watch);
    listing.watch = -1;  // checked against the host at each use
  }
  listing.countedNames = listing.names.size();
  cachedNames() += listing.countedNames;
  if (listing.watch >= 0) {
    listingsByWatch().emplace(listing.watch, hostDirectory);
  }
  auto [held, added] = cache.insert_or_assign(hostDirectory, std::move(listing));
  heldPaths().insert(held->first);
  held->second.heldAt = &held->first;
  return held->second;
}

// A listing is remembered while the host watches its directory for changes,
// and used as it is while the watch is quiet. Without a watch only a settled
// directory is remembered, and only while its time stamp stays: one changed
// within the last moments may change again within the same tick of it. A
// directory read afresh stays open for the caller that asks for it, to read
// its entries through (-1 when it is not). A directory about to be listed is
// watched for the details of its entries from the start.
Listing& listingOf(const std::string& hostDirectory, int* opened = nullptr, bool listed = false) {
  static Listing uncached;
  auto& cache = listingCache();
  DirectoryWatch::instance().listen(takeHostChange);
  DirectoryWatch::instance().collect();
  if (opened != nullptr) {
    *opened = -1;
  }
  auto found = cache.find(hostDirectory);
  if (found != cache.end() && found->second.watch >= 0) {
    found->second.lastUse = nextUse();
    return found->second;
  }
  FileDescriptor directory(
      ::open(hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
  struct ::stat info {};
  if (!directory.valid() || ::fstat(directory.get(), &info) != 0) {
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
  // Watched before it is read, so a change made while it is read is not missed.
  int watch = listed ? DirectoryWatch::instance().add(hostDirectory)
                     : DirectoryWatch::instance().addForNames(hostDirectory);
  Listing listing = freshListing(directory.get(), info, watch, listed);
  if (opened != nullptr) {
    *opened = directory.release();
  }
  if (watch < 0 && std::time(nullptr) - info.st_mtim.tv_sec < 2) {
    uncached = std::move(listing);
    return uncached;
  }
  return remember(hostDirectory, std::move(listing));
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

// The real path of a drive's root, asked of the host once.
const std::string& rootRealPath(const std::string& root) {
  static std::unordered_map<std::string, std::string> known;
  auto found = known.find(root);
  if (found == known.end()) {
    found = known.emplace(root, realPath(root)).first;
  }
  return found->second;
}

// The directories opened last below a root, each with the way it was opened
// through: the files of one directory come one after another, a source's
// and a target's in turn, and the way need not be walked again while no
// listing has lost a name. Only a way through watched listings of real
// directories is kept; any other is walked afresh each time.
struct OpenedWay {
  bool kept = false;
  std::uint64_t namesLostThen = 0;
  std::string root;
  std::vector<Listing*> through;
  HostDirectory directory;
};

std::array<OpenedWay, 2>& openedWays() {
  static auto& ways = *new std::array<OpenedWay, 2>;
  return ways;
}
std::size_t nextWay = 0;

// The directory opened before from the same components, if its way stands.
const HostDirectory* openedBefore(int drive, const std::string& root,
                                  const std::vector<std::string>& components, std::size_t count) {
  DirectoryWatch::instance().listen(takeHostChange);
  DirectoryWatch::instance().collect();  // the host's news first: they may take a name away
  for (OpenedWay& way : openedWays()) {
    const HostDirectory& known = way.directory;
    if (way.kept && way.namesLostThen == namesLost && known.drive == drive && way.root == root &&
        known.components.size() == count &&
        std::equal(known.components.begin(), known.components.end(), components.begin())) {
      for (Listing* listing : way.through) {
        listing->lastUse = nextUse();
      }
      return &known;
    }
  }
  return nullptr;
}

bool isInside(const std::string& path, const std::string& root) {
  return root == "/" || path == root ||
         (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
          path[root.size()] == '/');
}

void takeStatus(DosEntry& entry, const std::string& hostName, const struct ::stat& info) {
  entry.dotFile = hostName[0] == '.';
  entry.ownerWritable = (info.st_mode & S_IWUSR) != 0;
  entry.size = entry.directory ? 0 : static_cast<std::uint64_t>(info.st_size);
  entry.modified = info.st_mtim.tv_sec;
  entry.inode = info.st_ino;
  entry.changed = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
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
  takeStatus(entry, hostName, info);
  if (keepable != nullptr) {
    *keepable = !link && !entry.directory && info.st_nlink == 1;
  }
  return entry;
}

// Whether details of the directory's entries may be kept from now on: its
// watch hears of them before any is read.
bool watchingDetails(Listing& listing, const std::string& hostDirectory) {
  if (!listing.detailsWatched && listing.watch >= 0 &&
      DirectoryWatch::instance().watchDetails(hostDirectory, listing.watch)) {
    listing.detailsWatched = true;
    listing.modifiedKnown = false;  // it may have moved unheard till now
  }
  return listing.detailsWatched;
}

// A find of directories alone is a walk's: it goes on into each. A
// sub-directory's details are then read through a descriptor of its own, and
// its listing with them, remembered for the walk to find ready: the host is
// asked of it once. Nothing is read ahead when the listing could not be
// remembered without forgetting another (the caller holds its parent's).
std::optional<DosEntry> describeEntering(const HostDirectory& directory, const std::string& dosName,
                                         const std::string& hostName, int descriptor) {
  std::string hostPath = directory.hostPath + "/" + hostName;
  if (descriptor < 0 || !roomFor(Listing{}) || listingCache().count(hostPath) != 0) {
    return std::nullopt;
  }
  FileDescriptor inner(::openat(descriptor, hostName.c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct ::stat info {};
  if (!inner.valid() || ::fstat(inner.get(), &info) != 0) {
    return std::nullopt;
  }
  DosEntry entry;
  entry.dosName = dosName;
  entry.hostPath = std::move(hostPath);
  entry.directory = true;
  takeStatus(entry, hostName, info);
  if (int watch = DirectoryWatch::instance().add(entry.hostPath); watch >= 0) {
    Listing listing = freshListing(inner.get(), info, watch, true);
    if (roomFor(listing)) {
      remember(entry.hostPath, std::move(listing));
    } else {
      DirectoryWatch::instance().release(watch);
    }
  }
  return entry;
}

// How many sub-directories one find reads ahead: a walk that does not go on
// into a directory of thousands pays for a few hundred.
constexpr int kEnteredAhead = 256;

}  // namespace

DosError HostPathResolver::openDirectory(int drive, const std::vector<std::string>& components,
                                         std::size_t count, HostDirectory& out) {
  const std::string root = driveRootDirectory(drive);
  // A directory opened before is copied over what the object held, most
  // often the same directory: nothing of it is reset first.
  if (!root.empty() && count > 0) {
    if (const HostDirectory* known = openedBefore(drive, root, components, count)) {
      out = *known;
      return DosError::none;
    }
  }
  // Assigned in place: a directory opened again into the same object takes
  // no new storage.
  out.drive = drive;
  out.components.clear();
  out.hostPath.assign(root);
  if (out.hostPath.empty()) {
    out.realChain.clear();
    return driveSlot(drive) == nullptr ? DosError::invalidDrive : DosError::notReady;
  }
  out.realChain.resize(1);
  out.realChain.front() = rootRealPath(out.hostPath);
  if (count == 0) {
    return DosError::none;
  }
  // Walked into the older of the ways kept, whose room it takes over.
  OpenedWay& way = openedWays()[nextWay];
  way.kept = false;
  way.root = out.hostPath;
  way.namesLostThen = namesLost;
  way.through.clear();
  bool keepable = true;
  out.components.reserve(count);
  out.realChain.reserve(count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    // A directory the host lists as one needs no look of its own to be entered.
    Listing& listing = listingOf(out.hostPath);
    keepable = keepable && listing.watch >= 0;
    way.through.push_back(&listing);
    auto listed = listing.find(components[i]);
    if (listed == listing.names.end()) {
      return DosError::pathNotFound;
    }
    DosEntry entry;
    if (listed->second.directory()) {
      entry.dosName = components[i];
      entry.hostPath = out.hostPath + "/" + listed->second.hostName;
      entry.directory = true;
    } else if (std::optional<DosEntry> described =
                   describe(out, components[i], listed->second.hostName);
               described && described->directory) {
      entry = std::move(*described);
      keepable = false;  // a link may come to lead elsewhere unseen
    } else {
      return DosError::pathNotFound;
    }
    descend(out, std::move(entry));
  }
  // A listing read on the way may have pushed out one passed before it.
  if (keepable && way.namesLostThen == namesLost) {
    way.directory = out;
    way.kept = true;
    nextWay = (nextWay + 1) % openedWays().size();
  }
  return DosError::none;
}

void HostPathResolver::descend(HostDirectory& directory, DosEntry entry) {
  // Below a real directory a real sub-directory's real path is known without asking the host.
  if (entry.link) {
    directory.realChain.push_back(realPath(entry.hostPath));
  } else {
    const std::string& above = directory.realChain.back();
    std::string real;
    real.reserve(above.size() + entry.hostPath.size() - directory.hostPath.size());
    real.append(above).append(entry.hostPath, directory.hostPath.size());
    directory.realChain.push_back(std::move(real));
  }
  directory.components.push_back(std::move(entry.dosName));
  directory.hostPath = std::move(entry.hostPath);
}

HostDirectory HostPathResolver::enter(const HostDirectory& directory, const DosEntry& entry) {
  HostDirectory inner = directory;
  descend(inner, entry);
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
  Listing& listing = listingOf(directory.hostPath);
  auto found = listing.find(dosName);
  if (found == listing.names.end()) {
    return std::nullopt;
  }
  const std::string& hostName = found->second.hostName;
  if (auto known = listing.details.find(hostName); known != listing.details.end()) {
    return known->second;
  }
  const bool keeps = watchingDetails(listing, directory.hostPath);
  bool keepable = false;
  std::optional<DosEntry> entry = describe(directory, dosName, hostName, -1, &keepable);
  if (entry && keepable && keeps) {
    listing.details.emplace(hostName, *entry);
  }
  return entry;
}

std::optional<DosEntry> HostPathResolver::findHostName(const HostDirectory& directory,
                                                       const std::string& hostName) {
  const Listing& listing = listingOf(directory.hostPath);
  auto found = listing.byHostName.find(hostName);
  if (found == listing.byHostName.end()) {
    return std::nullopt;
  }
  return describe(directory, found->second->first, hostName);
}

std::vector<DosEntry> HostPathResolver::list(const HostDirectory& directory,
                                             const WildcardMatcher& names, bool directories,
                                             bool onlyDirectories) {
  std::vector<DosEntry> entries;
  int kept = -1;
  Listing& listing = listingOf(directory.hostPath, &kept, true);
  FileDescriptor descriptor(kept);
  // The directory, just read or once an entry must be read from the host.
  bool opened = descriptor.valid();
  int enteredAhead = 0;
  std::optional<bool> keeps;  // asked before the first entry is read
  // Only details known before the walk are found: it adds those of the names
  // it has passed.
  const bool anyKnown = !listing.details.empty();
  // A name without wild cards is looked up, not matched against every name.
  auto first = listing.names.begin();
  auto last = listing.names.end();
  if (const std::optional<std::string>& only = names.onlyName()) {
    first = listing.find(*only);
    last = first == listing.names.end() ? first : std::next(first);
  }
  for (auto listed = first; listed != last; ++listed) {
    const auto& [dosName, name] = *listed;
    if ((name.directory() && !directories) || (onlyDirectories && !name.maybeDirectory()) ||
        !names.matches(dosName)) {
      continue;
    }
    if (auto known = anyKnown ? listing.details.find(name.hostName) : listing.details.end();
        known != listing.details.end()) {
      entries.push_back(known->second);
      continue;
    }
    if (!opened) {
      descriptor =
          FileDescriptor(::open(directory.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      opened = true;
    }
    if (!keeps) {
      keeps = watchingDetails(listing, directory.hostPath);
    }
    bool keepable = false;
    std::optional<DosEntry> entry;
    if (onlyDirectories && name.directory() && enteredAhead < kEnteredAhead) {
      entry = describeEntering(directory, dosName, name.hostName, descriptor.get());
      enteredAhead += entry ? 1 : 0;
    }
    if (!entry) {
      entry = describe(directory, dosName, name.hostName, descriptor.get(), &keepable);
    }
    if (!entry || (entry->directory ? !directories : onlyDirectories)) {
      continue;
    }
    if (keepable && *keeps) {
      listing.details.emplace(name.hostName, *entry);
    }
    entries.push_back(std::move(*entry));
  }
  return entries;
}

std::size_t HostPathResolver::entryCount(const std::string& hostDirectory) {
  return listingOf(hostDirectory).names.size();
}

std::int64_t HostPathResolver::modifiedTime(const std::string& hostDirectory, bool listing) {
  // The listing of a directory about to be listed brings the time.
  Listing* held = listing ? &listingOf(hostDirectory, nullptr, true) : heldListing(hostDirectory);
  if (held != nullptr && !watchingDetails(*held, hostDirectory)) {
    held = nullptr;  // a listing without such a watch tells nothing of now
  }
  if (held != nullptr && held->modifiedKnown) {
    return held->modified.tv_sec;
  }
  struct ::stat info {};
  if (::stat(hostDirectory.c_str(), &info) != 0) {
    return 0;
  }
  if (held != nullptr) {
    held->modified = info.st_mtim;
    held->modifiedKnown = true;
  }
  return info.st_mtim.tv_sec;
}

void HostPathResolver::made(const HostDirectory& directory, const std::string& name,
                            bool isDirectory) {
  Listing* listing = heldListing(directory.hostPath);
  if (listing == nullptr || listing->watch < 0) {
    forget(directory.hostPath);
  }
  struct ::stat info {};
  if (listing != nullptr && listing->watch >= 0) {
    info.st_dev = listing->device;
    info.st_ino = listing->inode;
  } else if (::stat(directory.hostPath.c_str(), &info) != 0) {
    return;
  }
  Machine::Lock lock(Machine::instance());
  KeptNames(info.st_dev, info.st_ino).claim(name);
  if (listing != nullptr && listing->watch >= 0) {
    listing->erase(name);
    // A DOS name that named a file gone now names this one.
    if (auto named = listing->find(name); named != listing->names.end()) {
      listing->erase(named->second.hostName);
    }
    listing->add(name, name, isDirectory ? DT_DIR : DT_REG);
    listing->modifiedKnown = false;
    expectOwnChange(listing->watch, name, *listing->heldAt);
  }
}

void HostPathResolver::removed(const HostDirectory& directory, const std::string& hostName) {
  Listing* listing = heldListing(directory.hostPath);
  if (listing == nullptr || listing->watch < 0) {
    forget(directory.hostPath);
    return;
  }
  dropListingsFrom(directory.hostPath + "/" + hostName);
  listing->erase(hostName);
  listing->modifiedKnown = false;
  expectOwnChange(listing->watch, hostName, *listing->heldAt);
}

void HostPathResolver::forgetAll() { dropAllListings(); }

void HostPathResolver::forget(const std::string& hostDirectory) {
  auto& cache = listingCache();
  if (auto found = cache.find(hostDirectory); found != cache.end()) {
    dropListing(found);
  }
}

}  // namespace kv

#include "platform/dosfs/dos_attributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>

namespace kv {

namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";
constexpr unsigned kKeptBits = kAttributeHidden | kAttributeSystem | kAttributeArchive;

// The stored bits of the files last read, by host path: any change to a
// file's attributes changes its status change time, so a file whose inode and
// that time are unchanged still has the bits read before. Each path has one
// slot, taken over by another path that falls on it: a look is one touch of
// memory, where a table of path strings took several after every host call,
// and the few pages a copy of a thousand files fills are no more than that
// table took.
struct KnownBits {
  std::uint64_t inode;
  std::int64_t changed;
  std::uint32_t path;  // the rest of the path's hash, 0 in a slot never filled
  std::uint32_t bits;
};
constexpr std::size_t kKnownFiles = 8192;
static_assert((kKnownFiles & (kKnownFiles - 1)) == 0);

// Where a path's bits are kept, and the mark of that path there.
struct PathKey {
  std::size_t slot;
  std::uint32_t path;
};

PathKey pathKey(const std::string& hostPath) {
  const std::uint64_t hash = std::hash<std::string>{}(hostPath);
  return {static_cast<std::size_t>(hash & (kKnownFiles - 1)),
          static_cast<std::uint32_t>(hash >> 32) | 1};
}

// Zeroed by the host page by page as slots are filled; left to the end of
// the process.
KnownBits& slotOf(const PathKey& key) {
  static auto* known = static_cast<KnownBits*>(std::calloc(kKnownFiles, sizeof(KnownBits)));
  return known[key.slot];
}

unsigned storedAttributes(const char* hostPath) {
  char text[32] = {};
  ssize_t length = ::getxattr(hostPath, kAttributeName, text, sizeof text - 1);
  if (length <= 0) {
    return 0;
  }
  text[length] = '\0';
  return static_cast<unsigned>(std::strtoul(text, nullptr, 16)) & kKeptBits;
}

bool hostCannotKeep(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The stored bits as last read, if the file is unchanged since.
std::optional<unsigned> bitsKnown(const DosEntry& entry, const PathKey& key) {
  if (entry.inode == 0) {
    return std::nullopt;  // a file just made: nothing read of it yet
  }
  const KnownBits& known = slotOf(key);
  if (known.path == key.path && known.inode == entry.inode && known.changed == entry.changed) {
    return known.bits;
  }
  return std::nullopt;
}

unsigned knownAttributes(const DosEntry& entry) {
  const PathKey key = pathKey(entry.hostPath);
  if (std::optional<unsigned> bits = bitsKnown(entry, key)) {
    return *bits;
  }
  unsigned bits = storedAttributes(entry.hostPath.c_str());
  if (entry.inode != 0) {
    slotOf(key) = {entry.inode, entry.changed, key.path, bits};
  }
  return bits;
}

}  // namespace

unsigned readAttributes(const DosEntry& entry) {
  unsigned attributes = knownAttributes(entry);
  if (entry.directory) {
    attributes |= kAttributeDirectory;
  }
  // A host directory without write permission still takes new files on DOS.
  if (!entry.ownerWritable && !entry.directory) {
    attributes |= kAttributeReadOnly;
  }
  if (entry.dotFile) {
    attributes |= kAttributeHidden;
  }
  return attributes;
}

DosError setHostReadOnly(const char* hostPath, bool readOnly, int descriptor) {
  struct ::stat info {};
  if ((descriptor >= 0 ? ::fstat(descriptor, &info) : ::stat(hostPath, &info)) != 0) {
    return dosErrorForHost(errno);
  }
  mode_t mode = info.st_mode & 07777;
  mode = readOnly ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
  if (mode != (info.st_mode & 07777) &&
      (descriptor >= 0 ? ::fchmod(descriptor, mode) : ::chmod(hostPath, mode)) != 0) {
    return DosError::accessDenied;
  }
  return DosError::none;
}

DosError writeAttributes(const DosEntry& entry, unsigned attributes, int descriptor) {
  if (entry.directory) {
    // A directory keeps its directory bit; read-only means nothing for it.
    attributes &= ~(kAttributeDirectory | kAttributeReadOnly);
  }
  if ((attributes & ~(kKeptBits | kAttributeReadOnly)) != 0) {
    return DosError::accessDenied;
  }
  const bool readOnly = (attributes & kAttributeReadOnly) != 0;
  // Bits already as wanted need no write: backing up a file clears a bit
  // seldom set.
  const PathKey key = pathKey(entry.hostPath);
  if ((entry.directory || readOnly == !entry.ownerWritable) &&
      bitsKnown(entry, key) == (attributes & kKeptBits)) {
    return DosError::none;
  }
  if (KnownBits& known = slotOf(key); known.path == key.path) {
    known.path = 0;
  }
  const char* path = entry.hostPath.c_str();
  // The extended attribute needs write permission, so the file is made writable
  // first and read-only last.
  if (!entry.ownerWritable && !entry.directory) {
    KV_RETURN_IF_ERROR(setHostReadOnly(path, false, descriptor));
  }
  // "0x20" for archive: the form other programs read and write.
  constexpr char kDigits[] = "0123456789ABCDEF";
  const unsigned stored = attributes & (kKeptBits | kAttributeReadOnly);
  const char text[] = {'0', 'x', kDigits[(stored >> 4) & 0xF], kDigits[stored & 0xF]};
  const std::size_t length = sizeof text;
  DosError result = DosError::none;
  if ((attributes & kKeptBits) == 0) {
    int removed = descriptor >= 0 ? ::fremovexattr(descriptor, kAttributeName)
                                  : ::removexattr(path, kAttributeName);
    if (removed != 0 && errno != ENODATA && !hostCannotKeep(errno)) {
      result = DosError::accessDenied;
    }
  } else if ((descriptor >= 0 ? ::fsetxattr(descriptor, kAttributeName, text, length, 0)
                              : ::setxattr(path, kAttributeName, text, length, 0)) != 0 &&
             !hostCannotKeep(errno)) {
    result = DosError::accessDenied;
  }
  if (entry.directory) {
    return result;
  }
  const bool endsReadOnly = result == DosError::none ? readOnly : !entry.ownerWritable;
  // A file known writable that stays so needs no look.
  if (!endsReadOnly && entry.ownerWritable) {
    return result;
  }
  if (DosError error = setHostReadOnly(path, endsReadOnly, descriptor); result == DosError::none) {
    result = error;
  }
  return result;
}

DosTimestamp dosTimestamp(std::int64_t seconds) {
  std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
    return {static_cast<std::uint16_t>((1 << 5) | 1), 0};
  }
  if (local.tm_year > 207) {
    return {static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31),
            static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
  }
  auto date = ((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday;
  auto time = (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2);
  return {static_cast<std::uint16_t>(date), static_cast<std::uint16_t>(time)};
}

namespace {

// mktime looks at the host's zone file on every call, and the files of a copy
// share few stamps: each stamp's host time is worked out once per time zone.
struct KnownSeconds {
  std::optional<std::string> zone;  // the TZ they were worked out under
  std::unordered_map<std::uint32_t, std::int64_t> byStamp;
};
constexpr std::size_t kKnownStamps = 4096;

bool sameZone(const char* zone, const std::optional<std::string>& known) {
  return zone != nullptr ? known && *known == zone : !known;
}

}  // namespace

std::tm brokenDownTime(DosTimestamp stamp) {
  std::tm local{};
  local.tm_year = 80 + (stamp.date >> 9);
  local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
  local.tm_mday = stamp.date & 0x1F;
  local.tm_hour = stamp.time >> 11;
  local.tm_min = (stamp.time >> 5) & 0x3F;
  local.tm_sec = (stamp.time & 0x1F) * 2;
  local.tm_isdst = -1;
  return local;
}

bool hostSeconds(DosTimestamp stamp, std::int64_t& seconds) {
  return hostSeconds(stamp, seconds, std::getenv("TZ"));
}

bool hostSeconds(DosTimestamp stamp, std::int64_t& seconds, const char* zone) {
  static KnownSeconds known;
  if (!sameZone(zone, known.zone) || known.byStamp.size() >= kKnownStamps) {
    known.byStamp.clear();
    known.zone = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
  }
  const std::uint32_t key = (std::uint32_t{stamp.date} << 16) | stamp.time;
  if (auto found = known.byStamp.find(key); found != known.byStamp.end()) {
    seconds = found->second;
    return true;
  }
  std::tm local = brokenDownTime(stamp);
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 ||
      local.tm_min > 59 || local.tm_sec > 59) {
    return false;
  }
  std::time_t when = std::mktime(&local);
  if (when == static_cast<std::time_t>(-1)) {
    return false;
  }
  seconds = static_cast<std::int64_t>(when);
  known.byStamp.emplace(key, seconds);
  return true;
}

}  // namespace kv

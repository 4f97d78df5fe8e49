// From DOS paths to host paths: drive letters, the current directory of each
// drive, . and .., 8.3 names and aliases, never leaving the drive's root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/dos_path.h"

namespace kv {

// One entry of a directory as DOS sees it.
struct DosEntry {
  std::string dosName;
  std::string hostPath;
  bool directory = false;
  bool dotFile = false;  // the host name starts with a dot
  bool link = false;     // a directory reached through a symbolic link
  bool ownerWritable = true;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970
  std::uint64_t inode = 0;
  std::int64_t changed = 0;  // the host's status change time, in nanoseconds
};

// A directory of a drive, reached from its root.
struct HostDirectory {
  int drive = 0;
  std::vector<std::string> components;
  std::string hostPath;
  std::vector<std::string> realChain;  // real path of the root and of each level
  bool isRoot() const { return components.empty(); }
};

class HostPathResolver {
 public:
  // The directory named by the first count components of the drive's tree.
  static DosError openDirectory(int drive, const std::vector<std::string>& components,
                                std::size_t count, HostDirectory& out);
  // The sub-directory an entry of the directory names.
  static HostDirectory enter(const HostDirectory& directory, const DosEntry& entry);
  // The same in place: the directory becomes that sub-directory.
  static void descend(HostDirectory& directory, DosEntry entry);
  // The directory holding the path's last component, and that component.
  static DosError openParent(const DosPath& path, HostDirectory& directory, std::string& name);
  // The directory the whole path names.
  static DosError openWhole(const DosPath& path, HostDirectory& directory);

  // The entry of that DOS name, if there is one DOS can see.
  static std::optional<DosEntry> find(const HostDirectory& directory, const std::string& dosName);
  // The entry of a host name of the directory, if DOS can see it.
  static std::optional<DosEntry> findHostName(const HostDirectory& directory,
                                              const std::string& hostName);
  // Every entry DOS can see whose name matches, by name, its sub-directories
  // only when asked, or those alone. Only those are read from the host, so a
  // narrow find in a large directory stays cheap.
  static std::vector<DosEntry> list(const HostDirectory& directory, const WildcardMatcher& names,
                                    bool directories = true, bool onlyDirectories = false);
  // How many directory entries the host directory holds (aliases included).
  static std::size_t entryCount(const std::string& hostDirectory);

  // The host modification time of a directory, 0 when it cannot be read;
  // known without a look while its watch is quiet. Listing tells that the
  // directory is about to be listed, so its listing may be read now.
  static std::int64_t modifiedTime(const std::string& hostDirectory, bool listing);

  // The machine has just made the named file or directory there: that DOS name
  // names it from now on.
  static void made(const HostDirectory& directory, const std::string& name, bool isDirectory);
  // The machine has just removed (or renamed away) the host name there.
  static void removed(const HostDirectory& directory, const std::string& hostName);
  // Drops what this process remembers of a directory.
  static void forget(const std::string& hostDirectory);
  static void forgetAll();
};

}  // namespace kv

// A drive whose files are a host directory's: a hard disk, or the diskette of
// a box that is a sub-directory, with the figures and the room of its kind.
#pragma once

#include "platform/dosfs/drive.h"
#include "platform/dosfs/host_path_resolver.h"

namespace kv {

class HostDirectoryDrive : public Drive {
 public:
  explicit HostDirectoryDrive(int drive) : drive_(drive) {}

  DosError find(const DosPath& path, unsigned mask, std::vector<DriveEntry>& entries) override;
  DosError lookup(const DosPath& path, DriveEntry& entry) override;
  DosError open(const DosPath& path, const OpenRequest& request, bool freeHandle,
                std::unique_ptr<DriveFile>& file) override;
  DosError remove(const DosPath& path) override;
  DosError setAttributes(const DosPath& path, unsigned attributes) override;
  DosError makeDirectory(const DosPath& path) override;
  DosError removeDirectory(const DosPath& path) override;
  DosError rename(const DosPath& from, const DosPath& to) override;
  DosError directoryOf(const DosPath& path, std::string& directory) override;
  DosError figures(DiskFigures& figures) override;
  bool ready() override;

 private:
  // The host entry a path names; the root is a directory entry too.
  DosError lookupHost(const DosPath& path, DosEntry& entry);

  int drive_;
  // The directory of the last look, reused: a copy opens the same directory
  // file after file, and its storage stays.
  HostDirectory opened_;
};

}  // namespace kv

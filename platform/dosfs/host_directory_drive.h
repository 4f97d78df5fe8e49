// A drive whose files are a host directory's: a hard disk, or the diskette of
// a box that is a sub-directory, with the figures and the room of its kind.
#pragma once

#include "platform/dosfs/drive.h"
#include "platform/dosfs/host_path_resolver.h"

namespace kv {

class HostDirectoryDrive : public Drive {
 public:
  explicit HostDirectoryDrive(int drive) : drive_(drive) {}

  DosError find(const char* path, unsigned mask, std::vector<DriveEntry>& entries) override;
  DosError lookup(const char* path, DriveEntry& entry) override;
  DosError open(const char* path, const OpenRequest& request, bool freeHandle,
                std::unique_ptr<DriveFile>& file) override;
  DosError remove(const char* path) override;
  DosError setAttributes(const char* path, unsigned attributes) override;
  DosError makeDirectory(const char* path) override;
  DosError removeDirectory(const char* path) override;
  DosError rename(const char* from, const char* to) override;
  DosError directoryOf(const char* path, std::string& directory) override;
  DosError figures(DiskFigures& figures) override;
  bool ready() override;

 private:
  // The host entry a path names; the root is a directory entry too.
  DosError lookupHost(const char* path, DosEntry& entry);

  int drive_;
};

}  // namespace kv

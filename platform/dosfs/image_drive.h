// A diskette drive holding a FAT12 image: the DOS calls over the volume in the
// image file, which is opened afresh whenever the host has put another file
// at its path.
#pragma once

#include <memory>
#include <string>

#include "platform/dosfs/diskette_hold.h"
#include "platform/dosfs/drive.h"
#include "platform/dosfs/fat12_volume.h"
#include "platform/dosfs/host_path_resolver.h"

namespace kv {

class ImageDrive : public Drive {
 public:
  ImageDrive(int drive, std::string imagePath);

  const std::string& imagePath() const { return imagePath_; }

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
  // A directory of the image reached from its root.
  struct Directory {
    std::uint16_t cluster = kRootDirectory;
    std::vector<std::string> components;
    // Below the root: the directory holding it and its entry there.
    std::uint16_t parentCluster = kRootDirectory;
    Fat12Entry entry;
    bool isRoot() const { return components.empty(); }
  };

  DosError mount();
  DosError openDirectory(const std::vector<std::string>& components, std::size_t count,
                         Directory& out);
  DosError openParent(const char* path, bool wildcards, Directory& directory, std::string& name);
  DosError openWhole(const char* path, Directory& directory);
  // The entry the path names; the root, which has none, leaves entry empty.
  DosError findNamed(const char* path, std::optional<Fat12Entry>& entry);
  DosError findEntry(const Directory& directory, const std::string& name,
                     std::optional<Fat12Entry>& entry);

  int drive_;
  std::string imagePath_;
  std::shared_ptr<DisketteHold> hold_;  // before the volume, which it outlives
  std::shared_ptr<Fat12Volume> volume_;
};

}  // namespace kv

// A drive holding a FAT image: a diskette drive's FAT12 image, or a hard
// disk's image and the DOS volume in it. The DOS calls go over the volume in
// the image file, which is opened afresh whenever the host has put another
// file at its path: each call looks, asking the host only while the path
// is not watched.
#pragma once

#include <memory>
#include <string>

#include "platform/dosfs/diskette_hold.h"
#include "platform/dosfs/dos_path.h"
#include "platform/dosfs/drive.h"
#include "platform/dosfs/fat_volume.h"
#include "platform/dosfs/image_path_watch.h"

namespace kv {

class ImageDrive : public Drive {
 public:
  ImageDrive(int drive, std::string imagePath, const FatVolumePlace& place);

  const std::string& imagePath() const { return imagePath_; }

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
  // A directory of the image reached from its root.
  struct Directory {
    std::uint16_t cluster = kRootDirectory;
    std::vector<std::string> components;
    // Below the root: the directory holding it and its entry there.
    std::uint16_t parentCluster = kRootDirectory;
    FatEntry entry;
    bool isRoot() const { return components.empty(); }
  };

  DosError mount();
  DosError openDirectory(const std::vector<std::string>& components, std::size_t count,
                         Directory& out);
  DosError openParent(const DosPath& path, Directory& directory, std::string& name);
  DosError openWhole(const DosPath& path, Directory& directory);
  // The entry the path names; the root, which has none, leaves entry empty.
  DosError findNamed(const DosPath& path, std::optional<FatEntry>& entry);
  DosError findEntry(const Directory& directory, const std::string& name,
                     std::optional<FatEntry>& entry);

  // The looks at the image's path that ask the host before it is watched;
  // many more while the process watches nothing else.
  static constexpr int kLooksUnwatched = 16;
  static constexpr int kLooksUnwatchedAlone = 1024;

  int drive_;
  std::string imagePath_;
  FatVolumePlace place_;
  // While quiet, the path still names the file the volume is of.
  ImagePathWatch pathWatch_;
  int looks_ = 0;
  bool watchable_ = true;
  std::shared_ptr<DisketteHold> hold_;  // before the volume, which it outlives
  std::shared_ptr<FatVolume> volume_;
};

}  // namespace kv

// One drive of the machine as the DOS calls see it, whatever holds it: a host
// directory (a hard disk, or a diskette that is a directory of a box) or a
// diskette image. The DOS calls ask the drive of a path's letter and never
// know which kind it is; each kind is a class of its own:
// host_directory_drive.h and image_drive.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/dosfs/directory_watch.h"
#include "platform/dosfs/disk_space.h"
#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/dos_path.h"
#include "platform/dosfs/file_service.h"

namespace kv {

// An entry of a directory as DOS shows it; the root is a directory entry
// without a name.
struct DriveEntry {
  std::string dosName;
  unsigned attributes = 0;
  std::uint64_t size = 0;
  DosTimestamp stamp{};
  std::int64_t modified = 0;  // the same moment in seconds since 1970
};

// A file a drive has opened. Positions move only by reading and writing.
class DriveFile {
 public:
  virtual ~DriveFile() = default;
  virtual DosError read(void* buffer, unsigned count, unsigned& done) = 0;
  // At the position, or at the end when appending. A write that does not fit
  // writes what fits and fails with disk full; a write of nothing sets the
  // file's length to the position, as on DOS.
  virtual DosError write(const void* buffer, unsigned count, bool append, unsigned& done) = 0;
  virtual DosError length(std::int64_t& length) = 0;
  // Cuts or extends (with zero bytes) the file; the position stays.
  virtual DosError resize(std::int64_t size) = 0;
  // The modification time in seconds since 1970, and setting it.
  virtual DosError modified(std::int64_t& seconds) = 0;
  virtual DosError setModified(std::int64_t seconds) = 0;
  // Bytes held back for the host go there, and what was read ahead is given
  // back, so the host file is what the program wrote and read.
  virtual void settle() {}
  // Whether it holds bytes a settle would move: one that holds none need not
  // be asked whether it shares a file.
  virtual bool holdsBytes() const { return false; }
  // Whether both stand for one host file, whose held bytes must settle before
  // the other looks at it.
  virtual bool sharesFileWith(const DriveFile& /*other*/) const { return false; }
  // Fails when the host could not close it or refused bytes held back for it.
  virtual DosError close() = 0;
  // Whether its calls touch what the machine's processes share, and so are
  // made under the machine's lock.
  virtual bool touchesMachine() const { return true; }
};

class Drive {
 public:
  virtual ~Drive() = default;

  // The entries a find-first with that path and attribute mask gives, in order;
  // file not found when the path names no directory entry to search. The
  // mask's high byte holds attributes every entry must have: a drive may
  // leave entries without them to the caller, or leave them unread.
  virtual DosError find(const DosPath& path, unsigned mask, std::vector<DriveEntry>& entries) = 0;
  // The entry a path names; the root is a directory entry too.
  virtual DosError lookup(const DosPath& path, DriveEntry& entry) = 0;
  // freeHandle is false when the process has no handle left: nothing is made then.
  virtual DosError open(const DosPath& path, const OpenRequest& request, bool freeHandle,
                        std::unique_ptr<DriveFile>& file) = 0;
  virtual DosError remove(const DosPath& path) = 0;
  virtual DosError setAttributes(const DosPath& path, unsigned attributes) = 0;
  virtual DosError makeDirectory(const DosPath& path) = 0;
  virtual DosError removeDirectory(const DosPath& path) = 0;
  // Gives a file (never a directory) of the drive a new name in any directory
  // of it, never over an existing name (access denied); a missing source is
  // file not found, a missing target directory path not found. Both paths are
  // on this drive.
  virtual DosError rename(const DosPath& from, const DosPath& to) = 0;
  // The directory a path names, as DOS keeps a current directory ("DIR\SUB").
  virtual DosError directoryOf(const DosPath& path, std::string& directory) = 0;
  virtual DosError figures(DiskFigures& figures) = 0;
  // A diskette in the drive that can be read.
  virtual bool ready() = 0;
};

// The drive of a letter (1 = A) for this process, or null when the letter maps
// to nothing. Callers hold the machine lock.
Drive* driveOf(int drive);
// Parses a DOS path and finds the drive of its letter, or of the current drive.
// Callers hold the machine lock.
DosError driveOfPath(const char* path, bool wildcards, DosPath& parsed, Drive*& drive);

// Parses the path once and hands it to the drive of its letter, under the
// machine lock: every DOS call on a path goes down this way.
template <typename Call>
DosError onDriveOf(const char* path, bool wildcards, Call call) {
  Machine::Lock lock(Machine::instance());
  DirectoryWatch::Batch news;
  ParsedDosPath parsed;
  Drive* drive = nullptr;
  KV_RETURN_IF_ERROR(driveOfPath(path, wildcards, parsed.get(), drive));
  return call(*drive, parsed.get());
}

// A find result DOS gives for that mask: hidden, system and directory entries
// only when the mask asks for them.
bool shownByMask(unsigned attributes, unsigned mask);

// The label as a find result shows it: its first 8 characters, a dot, the rest.
std::string labelFindName(const std::string& label);

// Fails with the current-directory error when the directory (its components
// from the root) is the current one of its drive or above it.
DosError checkNotCurrent(int drive, const std::string& directory);

}  // namespace kv

// A host file behind a DOS handle, with the room on a diskette checked before
// every write. On a hard disk, where no room is counted, the small pieces
// programs move meet in a buffer.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/core/host_io.h"
#include "platform/dosfs/drive.h"
#include "platform/dosfs/handle_buffer.h"

namespace kv {

class HostFile : public DriveFile {
 public:
  // Takes the descriptor of hostName in the host directory (both named on a
  // diskette alone, whose room follows the file's size). A buffered file
  // gathers small reads or writes (writes when opened for writing).
  HostFile(FileDescriptor descriptor, int drive, std::string directory, std::string hostName,
           bool buffered, bool writes);
  ~HostFile() override;
  void settle() override;
  bool holdsBytes() const override;
  bool sharesFileWith(const DriveFile& other) const override;
  DosError read(void* buffer, unsigned count, unsigned& done) override;
  DosError write(const void* buffer, unsigned count, bool append, unsigned& done) override;
  DosError length(std::int64_t& length) override;
  DosError resize(std::int64_t size) override;
  DosError modified(std::int64_t& seconds) override;
  DosError setModified(std::int64_t seconds) override;
  DosError close() override;
  // A file on a hard disk has nothing but its own descriptor and buffer.
  bool touchesMachine() const override { return onDiskette_; }

 private:
  FileDescriptor descriptor_;
  int drive_;
  std::string directory_;  // the host directory holding it, on a diskette
  std::string hostName_;   // its name there
  bool writes_;
  bool onDiskette_;
  std::optional<HandleBuffer> buffer_;
  // The host file, to tell handles open on the same one; asked of the host
  // when first needed, as most handles never meet another on their file.
  struct Identity {
    dev_t device;
    ino_t inode;
  };
  std::optional<Identity> identity() const;
  mutable std::optional<Identity> identity_;
};

}  // namespace kv

#include "platform/dosfs/file_service.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/core/machine.h"
#include "platform/dosfs/disk_space.h"
#include "platform/dosfs/drive.h"
#include "platform/dosfs/drive_map.h"

namespace kv {

namespace {

struct OpenFile {
  std::unique_ptr<DriveFile> file;
  int drive = 0;
  bool onDiskette = false;
  std::uint32_t insertion = 0;  // of the diskette it was opened on
  bool readable = false;
  bool writable = false;
  bool append = false;
  bool text = false;
  std::optional<std::int64_t> keptTime;  // set by the program, applied again at close
  bool changedSinceTimeSet = false;      // so the close must apply it again
};

// The machine's lock for a call on an open file that touches what the
// machine's processes share: a copy's eight calls a file on a hard disk take
// no robust lock shared between processes.
class FileCallLock {
 public:
  explicit FileCallLock(const OpenFile* file) {
    if (file == nullptr || file->file->touchesMachine()) {
      lock_.emplace(Machine::instance());
    }
  }

 private:
  std::optional<Machine::Lock> lock_;
};

// The handles of this process: DOS numbered them from 5, lowest free first.
class FileTable {
 public:
  static FileTable& instance() {
    static FileTable table;
    return table;
  }

  // The handle of the added file, or -1 when all are taken.
  int add(OpenFile file) {
    for (int slot = 0; slot < kMaxOpenFiles; ++slot) {
      if (!files_[slot].file) {
        files_[slot] = std::move(file);
        return slot + kFirstFileHandle;
      }
    }
    return -1;
  }
  bool full() const {
    return std::all_of(files_.begin(), files_.end(),
                       [](const auto& file) { return file.file != nullptr; });
  }
  OpenFile* find(int handle) {
    int slot = handle - kFirstFileHandle;
    return slot >= 0 && slot < kMaxOpenFiles && files_[slot].file ? &files_[slot] : nullptr;
  }
  // Closes the file and frees the handle.
  DosError close(int handle) {
    OpenFile* file = find(handle);
    // The time goes into the file's entry at its close, so a refusal fails the close.
    DosError timeKept = DosError::none;
    if (file->keptTime && file->changedSinceTimeSet) {
      timeKept = file->file->setModified(*file->keptTime);
    }
    DosError closed = file->file->close();
    files_[handle - kFirstFileHandle] = OpenFile{};
    return closed != DosError::none ? closed : timeKept;
  }
  // Settles what every other handle on the host file of `file` holds (every
  // handle's when it is null), so that what one handle did shows through the others.
  void settleSharing(const OpenFile* file) {
    for (OpenFile& other : files_) {
      if (other.file && &other != file &&
          (file == nullptr ||
           (other.file->holdsBytes() && other.file->sharesFileWith(*file->file)))) {
        other.file->settle();
      }
    }
  }
  // A write through any handle may move the time another handle has set.
  void fileChanged() {
    for (OpenFile& file : files_) {
      file.changedSinceTimeSet = true;
    }
  }
  void closeAll() {
    for (int slot = 0; slot < kMaxOpenFiles; ++slot) {
      if (files_[slot].file) {
        (void)close(slot + kFirstFileHandle);  // the program has ended: none to tell
      }
    }
  }

 private:
  std::array<OpenFile, kMaxOpenFiles> files_;
};

OpenFile* openFileOf(int handle) { return FileTable::instance().find(handle); }

// The open file behind a handle that may change it. A file opened on one
// diskette must not write onto the next one put in. Callers hold the lock
// for a file that touches the machine.
DosError fileForWriting(int handle, OpenFile*& file) {
  file = openFileOf(handle);
  if (file == nullptr) {
    return DosError::invalidHandle;
  }
  if (!file->writable) {
    return DosError::accessDenied;
  }
  if (file->onDiskette && disketteInsertion(file->drive) != file->insertion) {
    return DosError::invalidDiskChange;
  }
  return DosError::none;
}

}  // namespace

void settleFileBuffers() { FileTable::instance().settleSharing(nullptr); }

DosError lookupPath(const char* path, DriveEntry& entry) {
  return onDriveOf(path, false, [&](Drive& drive, const DosPath& parsed) {
    settleFileBuffers();
    return drive.lookup(parsed, entry);
  });
}

DosError openFile(const char* path, const OpenRequest& request, int& handle) {
  return onDriveOf(path, false, [&](Drive& drive, const DosPath& parsed) {
    settleFileBuffers();
    OpenFile file;
    KV_RETURN_IF_ERROR(drive.open(parsed, request, !FileTable::instance().full(), file.file));
    file.drive = parsed.drive;
    file.onDiskette = DisketteSpace::isDiskette(file.drive);
    file.insertion = file.onDiskette ? disketteInsertion(file.drive) : 0;
    file.readable = request.read;
    file.writable = request.write;
    file.append = request.append;
    handle = FileTable::instance().add(std::move(file));
    return DosError::none;
  });
}

DosError readFile(int handle, void* buffer, unsigned count, unsigned& done) {
  done = 0;
  OpenFile* file = openFileOf(handle);
  if (file == nullptr) {
    return DosError::invalidHandle;
  }
  if (!file->readable) {
    return DosError::accessDenied;
  }
  FileCallLock lock(file);
  FileTable::instance().settleSharing(file);
  return file->file->read(buffer, count, done);
}

DosError writeFile(int handle, const void* buffer, unsigned count, unsigned& done) {
  done = 0;
  FileCallLock lock(openFileOf(handle));
  OpenFile* file = nullptr;
  KV_RETURN_IF_ERROR(fileForWriting(handle, file));
  FileTable::instance().settleSharing(file);
  FileTable::instance().fileChanged();
  return file->file->write(buffer, count, file->append, done);
}

DosError closeFile(int handle) {
  if (openFileOf(handle) == nullptr) {
    return DosError::invalidHandle;
  }
  return FileTable::instance().close(handle);
}

DosError fileLength(int handle, std::int64_t& length) {
  OpenFile* file = openFileOf(handle);
  if (file == nullptr) {
    return DosError::invalidHandle;
  }
  FileCallLock lock(file);
  FileTable::instance().settleSharing(file);
  return file->file->length(length);
}

DosError resizeFile(int handle, std::int64_t size) {
  FileCallLock lock(openFileOf(handle));
  OpenFile* file = nullptr;
  KV_RETURN_IF_ERROR(fileForWriting(handle, file));
  FileTable::instance().settleSharing(file);
  FileTable::instance().fileChanged();
  return file->file->resize(size);
}

DosError fileTime(int handle, std::int64_t& seconds) {
  OpenFile* file = openFileOf(handle);
  FileCallLock lock(file);
  if (file == nullptr) {
    return DosError::invalidHandle;
  }
  if (file->keptTime) {
    seconds = *file->keptTime;
    return DosError::none;
  }
  return file->file->modified(seconds);
}

DosError setFileTime(int handle, std::int64_t seconds) {
  OpenFile* file = openFileOf(handle);
  FileCallLock lock(file);
  if (file == nullptr) {
    return DosError::invalidHandle;
  }
  if (file->onDiskette && disketteInsertion(file->drive) != file->insertion) {
    return DosError::invalidDiskChange;
  }
  KV_RETURN_IF_ERROR(file->file->setModified(seconds));
  file->keptTime = seconds;
  file->changedSinceTimeSet = false;
  return DosError::none;
}

void closeAllFiles() { FileTable::instance().closeAll(); }

DosError setHandleMode(int handle, bool text, bool& wasText) {
  static std::array<bool, kFirstFileHandle> standardText = {true, true, true, true, true};
  if (handle >= 0 && handle < kFirstFileHandle) {
    wasText = standardText[handle];
    standardText[handle] = text;
    return DosError::none;
  }
  OpenFile* file = openFileOf(handle);
  if (file == nullptr) {
    return DosError::invalidHandle;
  }
  wasText = file->text;
  file->text = text;
  return DosError::none;
}

DosError removeFile(const char* path) {
  return onDriveOf(path, false,
                   [&](Drive& drive, const DosPath& parsed) { return drive.remove(parsed); });
}

DosError getAttributes(const char* path, unsigned& attributes) {
  DriveEntry entry;
  KV_RETURN_IF_ERROR(lookupPath(path, entry));
  if (entry.dosName.empty()) {
    return DosError::fileNotFound;  // the root has no entry to hold attributes
  }
  attributes = entry.attributes;
  return DosError::none;
}

DosError setAttributes(const char* path, unsigned attributes) {
  return onDriveOf(path, false, [&](Drive& drive, const DosPath& parsed) {
    return drive.setAttributes(parsed, attributes);
  });
}

DosError makeDirectory(const char* path) {
  return onDriveOf(path, false, [&](Drive& drive, const DosPath& parsed) {
    return drive.makeDirectory(parsed);
  });
}

DosError removeDirectory(const char* path) {
  return onDriveOf(path, false, [&](Drive& drive, const DosPath& parsed) {
    return drive.removeDirectory(parsed);
  });
}

DosError changeDirectory(const char* path) {
  return onDriveOf(path, false, [](Drive& drive, const DosPath& parsed) {
    std::string text;
    if (DosError error = drive.directoryOf(parsed, text); error != DosError::none) {
      return error == DosError::fileNotFound ? DosError::pathNotFound : error;
    }
    char* current = machine().dos.currentDirectory[parsed.drive - 1];
    std::memcpy(current, text.c_str(), text.size() + 1);
    return DosError::none;
  });
}

}  // namespace kv

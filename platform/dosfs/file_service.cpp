#include "platform/dosfs/file_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/core/machine.h"
#include "platform/dosfs/disk_space.h"
#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/drive_map.h"
#include "platform/dosfs/handle_buffer.h"

namespace kv {

namespace {

struct OpenFile {
  int descriptor = -1;
  int drive = 0;
  bool onDiskette = false;
  std::uint32_t insertion = 0;  // of the diskette it was opened on
  bool readable = false;
  bool writable = false;
  bool append = false;
  bool text = false;
  // Hard disks only; shared by the copies of this entry the table hands out.
  std::shared_ptr<HandleBuffer> buffer;
  dev_t device = 0;  // the host file, to tell handles open on the same one
  ino_t inode = 0;
};

// The handles of this process: DOS numbered them from 5, lowest free first.
class FileTable {
 public:
  static FileTable& instance() {
    static FileTable table;
    return table;
  }

  // The handle of the added file, or -1 when all are taken.
  int add(const OpenFile& file) {
    for (int slot = 0; slot < kMaxOpenFiles; ++slot) {
      if (!files_[slot]) {
        files_[slot] = file;
        return slot + kFirstFileHandle;
      }
    }
    return -1;
  }
  bool full() const {
    return std::all_of(files_.begin(), files_.end(),
                       [](const auto& file) { return file.has_value(); });
  }
  OpenFile* find(int handle) {
    int slot = handle - kFirstFileHandle;
    return slot >= 0 && slot < kMaxOpenFiles && files_[slot] ? &*files_[slot] : nullptr;
  }
  // Closes the host descriptor, after the bytes held for it, and frees the
  // handle; false when the close failed.
  bool close(int handle) {
    OpenFile* file = find(handle);
    if (file->buffer) {
      file->buffer->settle();
    }
    bool closed = ::close(file->descriptor) == 0;
    files_[handle - kFirstFileHandle].reset();
    return closed;
  }
  // Settles the buffers of every handle open on the host file of `file`
  // but `file` itself (all handles when it is null), so that what one
  // handle does shows through the others.
  void settleSharing(const OpenFile* file) {
    for (auto& other : files_) {
      if (other && other->buffer && &*other != file &&
          (file == nullptr || (other->device == file->device && other->inode == file->inode))) {
        other->buffer->settle();
      }
    }
  }
  ~FileTable() { settleSharing(nullptr); }  // the process ends: held bytes go to the host
  void closeAll() {
    for (int slot = 0; slot < kMaxOpenFiles; ++slot) {
      if (files_[slot]) {
        close(slot + kFirstFileHandle);
      }
    }
  }

 private:
  std::array<std::optional<OpenFile>, kMaxOpenFiles> files_;
};

OpenFile* openFileOf(int handle) { return FileTable::instance().find(handle); }

// Puts what every handle holds for the file's host file there, so its length
// and position can be taken.
void settleHostFile(OpenFile* file) {
  if (file->buffer) {
    FileTable::instance().settleSharing(file);
    file->buffer->settle();
  }
}

// The open file behind a handle that may change it. A file opened on one
// diskette must not write onto the next one put in. Callers hold the lock.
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

std::uint64_t sizeOf(int descriptor) {
  struct ::stat info {};
  return ::fstat(descriptor, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

bool writeAll(int descriptor, const char* bytes, std::size_t count, std::size_t& written) {
  written = 0;
  while (written < count) {
    ssize_t result = ::write(descriptor, bytes + written, count - written);
    if (result < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    written += static_cast<std::size_t>(result);
  }
  return true;
}

DosError openExisting(const DosEntry& entry, const OpenRequest& request, int& descriptor) {
  if (request.exclusive) {
    return DosError::fileExists;
  }
  if (entry.directory || ((request.write || request.truncate) && !entry.ownerWritable)) {
    return DosError::accessDenied;
  }
  int flags = O_CLOEXEC | (request.write ? (request.read ? O_RDWR : O_WRONLY) : O_RDONLY);
  descriptor = ::open(entry.hostPath.c_str(), flags);
  if (descriptor < 0) {
    return dosErrorForHost(errno);
  }
  return DosError::none;
}

DosError createNew(const HostDirectory& directory, const std::string& name,
                   const OpenRequest& request, int& descriptor) {
  if (DosError error = DisketteSpace::reserveEntry(directory, false); error != DosError::none) {
    return error;
  }
  // A name DOS creates is stored as DOS spells it: upper case.
  std::string hostPath = directory.hostPath + "/" + name;
  int flags = O_CLOEXEC | O_CREAT | O_EXCL | (request.read ? O_RDWR : O_WRONLY);
  descriptor = ::open(hostPath.c_str(), flags, 0666);
  HostPathResolver::forget(directory.hostPath);
  if (descriptor < 0) {
    DisketteSpace::invalidate(directory.drive);
    return dosErrorForHost(errno);
  }
  if (request.attributesWhenMade != 0) {
    DosEntry made;
    made.dosName = name;
    made.hostPath = hostPath;
    writeAttributes(made, request.attributesWhenMade);
  }
  return DosError::none;
}

}  // namespace

void settleFileBuffers() { FileTable::instance().settleSharing(nullptr); }

DosError lookupPath(const char* path, DosEntry& entry) {
  settleFileBuffers();
  DosPath parsed;
  if (DosError error = HostPathResolver::parse(path, false, parsed); error != DosError::none) {
    return error;
  }
  HostDirectory directory;
  std::size_t parents = parsed.components.empty() ? 0 : parsed.components.size() - 1;
  DosError error =
      HostPathResolver::openDirectory(parsed.drive, parsed.components, parents, directory);
  if (error != DosError::none) {
    return error;
  }
  if (parsed.components.empty()) {
    entry = DosEntry{};
    entry.hostPath = directory.hostPath;
    entry.directory = true;
    struct ::stat info {};
    if (::stat(entry.hostPath.c_str(), &info) == 0) {
      entry.modified = info.st_mtim.tv_sec;
    }
    return DosError::none;
  }
  std::optional<DosEntry> found = HostPathResolver::find(directory, parsed.components.back());
  if (!found || (parsed.endsWithSeparator && !found->directory)) {
    return DosError::fileNotFound;
  }
  entry = *found;
  return DosError::none;
}

DosError openFile(const char* path, const OpenRequest& request, int& handle) {
  Machine::Lock lock(Machine::instance());
  settleFileBuffers();
  HostDirectory directory;
  std::string name;
  if (DosError error = HostPathResolver::openParent(path, false, directory, name);
      error != DosError::none) {
    return error;
  }
  if (FileTable::instance().full()) {
    return DosError::tooManyOpenFiles;  // before anything is made
  }
  if (request.write || request.create) {
    // The diskette may have changed on the host since its room was counted.
    DisketteSpace::invalidate(directory.drive);
  }
  std::optional<DosEntry> entry = HostPathResolver::find(directory, name);
  int descriptor = -1;
  DosError error = DosError::none;
  if (entry) {
    error = openExisting(*entry, request, descriptor);
  } else if (request.create) {
    error = createNew(directory, name, request, descriptor);
  } else {
    error = DosError::fileNotFound;
  }
  if (error != DosError::none) {
    return error;
  }
  OpenFile file;
  file.descriptor = descriptor;
  file.drive = directory.drive;
  file.onDiskette = DisketteSpace::isDiskette(file.drive);
  file.insertion = file.onDiskette ? disketteInsertion(file.drive) : 0;
  file.readable = request.read;
  file.writable = request.write;
  file.append = request.append;
  struct ::stat identity {};
  if (!file.onDiskette && !file.append && ::fstat(descriptor, &identity) == 0) {
    file.buffer = std::make_shared<HandleBuffer>(descriptor);
    file.device = identity.st_dev;
    file.inode = identity.st_ino;
  }
  if (entry && request.truncate) {
    std::uint64_t oldSize = sizeOf(descriptor);
    if (::ftruncate(descriptor, 0) != 0) {
      ::close(descriptor);
      return DosError::accessDenied;
    }
    DisketteSpace::resized(file.drive, oldSize, 0);
    if (request.attributesWhenEmptied) {
      writeAttributes(*entry, request.attributesWhenMade);
    }
  }
  handle = FileTable::instance().add(file);
  return DosError::none;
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
  if (file->buffer) {
    FileTable::instance().settleSharing(file);
    if (!file->writable) {
      return file->buffer->read(buffer, count, done);
    }
    file->buffer->settle();
  }
  auto* bytes = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t result = ::read(file->descriptor, bytes + done, count - done);
    if (result < 0 && errno == EINTR) {
      continue;
    }
    if (result < 0) {
      return dosErrorForHost(errno);
    }
    if (result == 0) {
      break;
    }
    done += static_cast<unsigned>(result);
  }
  return DosError::none;
}

DosError writeFile(int handle, const void* buffer, unsigned count, unsigned& done) {
  done = 0;
  if (OpenFile* file = openFileOf(handle); file != nullptr && file->buffer && file->writable) {
    FileTable::instance().settleSharing(file);
    if (count > 0) {
      return file->buffer->write(buffer, count, done);
    }
    file->buffer->settle();  // a write of nothing sets the length at the position
  }
  Machine::Lock lock(Machine::instance());
  OpenFile* file = nullptr;
  if (DosError error = fileForWriting(handle, file); error != DosError::none) {
    return error;
  }
  std::uint64_t size = sizeOf(file->descriptor);
  off_t position = file->append ? ::lseek(file->descriptor, 0, SEEK_END)
                                : ::lseek(file->descriptor, 0, SEEK_CUR);
  if (position < 0) {
    return DosError::accessDenied;
  }
  auto start = static_cast<std::uint64_t>(position);
  if (count == 0) {
    // A write of nothing sets the file's length to the position, as on DOS.
    if (DisketteSpace::sizeThatFits(file->drive, size, start) < start) {
      return DosError::diskFull;
    }
    if (::ftruncate(file->descriptor, position) != 0) {
      return dosErrorForHost(errno);
    }
    DisketteSpace::resized(file->drive, size, start);
    return DosError::none;
  }
  std::uint64_t wanted = std::max(size, start + count);
  std::uint64_t fits = DisketteSpace::sizeThatFits(file->drive, size, wanted);
  std::size_t room =
      fits > start ? static_cast<std::size_t>(std::min<std::uint64_t>(count, fits - start)) : 0;
  std::size_t written = 0;
  bool ok = writeAll(file->descriptor, static_cast<const char*>(buffer), room, written);
  int hostError = errno;
  done = static_cast<unsigned>(written);
  DisketteSpace::resized(file->drive, size, std::max(size, start + written));
  if (!ok) {
    return dosErrorForHost(hostError);
  }
  return written < count ? DosError::diskFull : DosError::none;
}

DosError closeFile(int handle) {
  OpenFile* file = openFileOf(handle);
  if (file == nullptr) {
    return DosError::invalidHandle;
  }
  // Bytes written earlier that the host refused fail the close.
  DosError held = DosError::none;
  if (file->buffer) {
    file->buffer->settle();
    held = file->buffer->takeFailure();
  }
  bool closed = FileTable::instance().close(handle);
  if (held != DosError::none) {
    return held;
  }
  return closed ? DosError::none : DosError::accessDenied;
}

DosError fileLength(int handle, std::int64_t& length) {
  OpenFile* file = openFileOf(handle);
  if (file == nullptr) {
    return DosError::invalidHandle;
  }
  settleHostFile(file);
  length = static_cast<std::int64_t>(sizeOf(file->descriptor));
  return DosError::none;
}

DosError resizeFile(int handle, std::int64_t size) {
  Machine::Lock lock(Machine::instance());
  OpenFile* file = nullptr;
  if (DosError error = fileForWriting(handle, file); error != DosError::none) {
    return error;
  }
  settleHostFile(file);
  std::uint64_t oldSize = sizeOf(file->descriptor);
  auto wanted = static_cast<std::uint64_t>(size);
  if (DisketteSpace::sizeThatFits(file->drive, oldSize, wanted) < wanted) {
    return DosError::diskFull;
  }
  if (::ftruncate(file->descriptor, static_cast<off_t>(size)) != 0) {
    return dosErrorForHost(errno);
  }
  DisketteSpace::resized(file->drive, oldSize, wanted);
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
  Machine::Lock lock(Machine::instance());
  HostDirectory directory;
  std::string name;
  if (DosError error = HostPathResolver::openParent(path, false, directory, name);
      error != DosError::none) {
    return error;
  }
  std::optional<DosEntry> entry = HostPathResolver::find(directory, name);
  if (!entry) {
    return DosError::fileNotFound;
  }
  if (entry->directory || !entry->ownerWritable) {
    return DosError::accessDenied;
  }
  if (::unlink(entry->hostPath.c_str()) != 0) {
    return dosErrorForHost(errno);
  }
  HostPathResolver::forget(directory.hostPath);
  DisketteSpace::releaseEntry(directory, entry->size, false);
  return DosError::none;
}

DosError getAttributes(const char* path, unsigned& attributes) {
  DosEntry entry;
  if (DosError error = lookupPath(path, entry); error != DosError::none) {
    return error;
  }
  if (entry.dosName.empty()) {
    return DosError::fileNotFound;  // the root has no entry to hold attributes
  }
  attributes = readAttributes(entry);
  return DosError::none;
}

DosError setAttributes(const char* path, unsigned attributes) {
  DosEntry entry;
  if (DosError error = lookupPath(path, entry); error != DosError::none) {
    return error;
  }
  if (entry.dosName.empty()) {
    return DosError::fileNotFound;
  }
  return writeAttributes(entry, attributes);
}

DosError makeDirectory(const char* path) {
  Machine::Lock lock(Machine::instance());
  HostDirectory directory;
  std::string name;
  if (DosError error = HostPathResolver::openParent(path, false, directory, name);
      error != DosError::none) {
    return error == DosError::fileNotFound ? DosError::accessDenied : error;
  }
  if (HostPathResolver::find(directory, name)) {
    return DosError::accessDenied;
  }
  std::string made = "\\" + joinDosComponents(directory.components, directory.components.size());
  if (made.size() + 1 + name.size() > kMaxDosDirectory) {
    return DosError::pathNotFound;
  }
  if (DosError error = DisketteSpace::reserveEntry(directory, true); error != DosError::none) {
    return error;
  }
  int result = ::mkdir((directory.hostPath + "/" + name).c_str(), 0777);
  int hostError = errno;
  HostPathResolver::forget(directory.hostPath);
  if (result != 0) {
    DisketteSpace::invalidate(directory.drive);
    DosError error = dosErrorForHost(hostError);
    return error == DosError::fileExists ? DosError::accessDenied : error;
  }
  return DosError::none;
}

DosError removeDirectory(const char* path) {
  Machine::Lock lock(Machine::instance());
  HostDirectory target;
  if (DosError error = HostPathResolver::openWhole(path, target); error != DosError::none) {
    return error;
  }
  if (target.isRoot()) {
    return DosError::accessDenied;
  }
  std::string removed = joinDosComponents(target.components, target.components.size());
  std::string current = machine().dos.currentDirectory[target.drive - 1];
  if (current == removed || current.compare(0, removed.size() + 1, removed + "\\") == 0) {
    return DosError::currentDirectory;
  }
  if (HostPathResolver::entryCount(target.hostPath) != 0) {
    return DosError::accessDenied;  // DOS's answer for a directory not empty
  }
  HostDirectory parent;
  HostPathResolver::openDirectory(target.drive, target.components, target.components.size() - 1,
                                  parent);
  if (::rmdir(target.hostPath.c_str()) != 0) {
    return DosError::accessDenied;
  }
  HostPathResolver::forget(parent.hostPath);
  HostPathResolver::forget(target.hostPath);
  DisketteSpace::releaseEntry(parent, 0, true);
  return DosError::none;
}

DosError changeDirectory(const char* path) {
  Machine::Lock lock(Machine::instance());
  HostDirectory target;
  if (DosError error = HostPathResolver::openWhole(path, target); error != DosError::none) {
    return error == DosError::fileNotFound ? DosError::pathNotFound : error;
  }
  std::string text = joinDosComponents(target.components, target.components.size());
  char* current = machine().dos.currentDirectory[target.drive - 1];
  std::memcpy(current, text.c_str(), text.size() + 1);
  return DosError::none;
}

}  // namespace kv

// Files as DOS handed them out: small per-process handle numbers over host
// descriptors, with the room on a diskette checked before every write.
#pragma once

#include <cstdint>

#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/host_path_resolver.h"

namespace kv {

struct OpenRequest {
  bool read = true;
  bool write = false;
  bool create = false;     // make the file when it is missing
  bool truncate = false;   // empty it when it exists
  bool exclusive = false;  // fail when it exists
  bool append = false;     // every write goes to the end
  unsigned attributesWhenMade = 0;
  bool attributesWhenEmptied = false;  // a truncated file takes them too, as DOS's create did
};

constexpr int kFirstFileHandle = 5;  // 0 to 4 are the standard devices
constexpr int kMaxOpenFiles = 20;

DosError openFile(const char* path, const OpenRequest& request, int& handle);
DosError readFile(int handle, void* buffer, unsigned count, unsigned& done);
// A write that does not fit on a diskette writes what fits and fails with disk full.
DosError writeFile(int handle, const void* buffer, unsigned count, unsigned& done);
DosError closeFile(int handle);
DosError fileLength(int handle, std::int64_t& length);
// Cuts or extends (with zero bytes) the file; the position stays.
DosError resizeFile(int handle, std::int64_t size);
// Text or binary mode of a handle; the old mode in wasText.
DosError setHandleMode(int handle, bool text, bool& wasText);

// The entry a path names; the root of a drive is a directory entry too.
DosError lookupPath(const char* path, DosEntry& entry);
DosError removeFile(const char* path);
DosError getAttributes(const char* path, unsigned& attributes);
DosError setAttributes(const char* path, unsigned attributes);

// Closes every handle of this process (a process on a fresh machine starts with none).
void closeAllFiles();
// Puts every handle's held bytes on the host, for a program about to look at
// the files by another way (a child program).
void settleFileBuffers();

// Directories.
DosError makeDirectory(const char* path);
DosError removeDirectory(const char* path);
DosError changeDirectory(const char* path);

}  // namespace kv

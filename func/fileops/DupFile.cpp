#include <ctype.h>
#include <errno.h>
#include <string.h>

#include "func/fileops/fileops.h"
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"

namespace {

constexpr short kTries = 4;
constexpr unsigned kFindMask = 0x27;  // read-only, hidden, system, archive
constexpr unsigned kArchive = 0x20;
constexpr unsigned kDenied = 5;  // DOS error "access denied"
constexpr unsigned kTransfer = 2048;

bool GetAttr(const char* path, unsigned* attr) {
  for (short t = 0; t < kTries; t++) {
    if (dos::_dos_getfileattr(path, attr) == 0) return true;
  }
  return false;
}

bool SetAttr(const char* path, unsigned attr, bool denied_is_done) {
  for (short t = 0; t < kTries; t++) {
    unsigned result = dos::_dos_setfileattr(path, attr);
    if (result == 0 || (denied_is_done && result == kDenied)) return true;
  }
  return false;
}

bool Remove(const char* path) {
  for (short t = 0; t < kTries; t++) {
    if (dos::remove(path) == 0) return true;
  }
  return false;
}

bool Plain(unsigned attr) { return attr == 0 || attr == kArchive; }

// DOS names in any case.
bool SameName(const char* a, const char* b) {
  for (; *a != '\0' && toupper((unsigned char)*a) == toupper((unsigned char)*b); a++, b++) {
  }
  return toupper((unsigned char)*a) == toupper((unsigned char)*b);
}

// The file part of a path, after its last backslash or its drive.
const char* NamePart(const char* path) {
  const char* name = strrchr(path, '\\');
  if (name == nullptr) name = strchr(path, ':');
  return name == nullptr ? path : name + 1;
}

// The directory part of a full path, or the root of its drive when the path
// names a file in the root.
void DirOf(const char* path, char* dir) {
  char name[51];

  PathFile(path, dir, name);
  if (strlen(dir) <= 2) {
    StrCopy(dir, path, 1, 2, 1);
    strcat(dir, "\\");
  }
}

// Removes an existing target, first making it archive-only when it has
// other bits: nullptr, or the message of the failure. A target whose
// attribute cannot be read is left for the creation to refuse.
const char* ClearTarget(const char* target, unsigned found_attr) {
  unsigned attr;

  if (!Plain(found_attr)) {
    if (dos::_dos_getfileattr(target, &attr) != 0) return nullptr;
    if (!Plain(attr) && !SetAttr(target, kArchive, true)) return "Couldn't Set To File To Archive";
  }
  if (!Remove(target)) return "Couldn't Remove Existing File";
  return nullptr;
}

// What a call has opened, made or changed, for the clean-up.
struct CopyWork {
  int from_handle;
  int to_handle;
  bool from_open;
  bool to_created;
  unsigned saved_attr;  // the source's attribute
  unsigned to_attr;     // the attribute the target ends with
};

// The copy up to its last byte: nullptr, or the message of the failure.
const char* CopySteps(char* source, char* target, short from_drive, short to_drive,
                      CopyWork* work) {
  struct dos::diskfree_t figures = {};
  struct dos::find_t found;
  const char* failure;
  char dir[51];
  char from_dir[51];
  static char buffer[kTransfer];
  unsigned got, put;
  unsigned long cluster, free_bytes, need;
  long length;

  dos::_dos_getdiskfree(to_drive, &figures);
  cluster = (unsigned long)figures.sectors_per_cluster * figures.bytes_per_sector;
  free_bytes = cluster * figures.avail_clusters;

  dos::_dos_setdrive(from_drive, &number_of_drives);
  DirOf(source, dir);
  if (dos::chdir(dir) != 0) return "Couldn't Change To From Directory";
  dos::_getdcwd(from_drive, from_dir, 51);
  CurDirPrint(from_dir, 15, 22);

  if (!GetAttr(source, &work->saved_attr)) return "Couldn't Get From File Attributes";
  work->to_attr = work->saved_attr;
  // Reading needs no change of the source's attribute, and a copy that is
  // cut off must not leave a read-only source writable.

  if (dos::_dos_open(source, dos::O_RDONLY, &work->from_handle) != 0) {
    return "Couldn't Open From File";
  }
  work->from_open = true;

  length = dos::filelength(work->from_handle);
  if (length < 0) length = 0;
  need = cluster == 0 ? 0 : (length + cluster - 1) / cluster * cluster;
  if (need == 0) need = cluster;
  if (cluster == 0 || need > free_bytes) {
    errno = ENOSPC;
    return "Not Enough Room On To Drive";
  }

  dos::_dos_setdrive(to_drive, &number_of_drives);
  DirOf(target, dir);
  if (dos::chdir(dir) != 0 && (dos::mkdir(dir) != 0 || dos::chdir(dir) != 0)) {
    return "Couldn't Change To To Directory";
  }
  dos::_getdcwd(to_drive, dir, 51);
  CurDirPrint(dir, 15, 22);
  // Removing the target would remove the source being read.
  if (SameName(dir, from_dir) && SameName(NamePart(target), NamePart(source))) {
    errno = EEXIST;
    return "File Cannot Be Copied Onto Itself";
  }

  if (dos::_dos_findfirst(target, kFindMask, &found) != 0) {
    work->to_attr = 0;  // a new target is normal
  } else {
    failure = ClearTarget(target, (unsigned char)found.attrib);
    if (failure != nullptr) return failure;
  }

  if (dos::_dos_creatnew(target, dos::_A_NORMAL, &work->to_handle) != 0) {
    return "Couldn't Create";
  }
  work->to_created = true;

  for (;;) {
    if (dos::_dos_read(work->from_handle, buffer, kTransfer, &got) != 0) return "Read Error";
    if (got == 0) return nullptr;
    if (dos::_dos_write(work->to_handle, buffer, got, &put) != 0 || put < got) {
      return "Write Error";
    }
  }
}

}  // namespace

void DupFile(char* source, char* target, short from_drive, short to_drive, short* status) {
  CopyWork work = {};
  const char* failure;
  unsigned home_drive;
  char home_dir[51];
  short last;
  int error_number;

  *status = 0;
  dos::_dos_getdrive(&home_drive);
  dos::_getdcwd(home_drive, home_dir, 51);
  StrTerm(source, 50, &last);
  StrTerm(target, 50, &last);

  failure = CopySteps(source, target, from_drive, to_drive, &work);
  error_number = errno;
  if (failure != nullptr) {
    *status = -1;
    DupFileError(failure);
  }

  if (work.from_open) dos::_dos_close(work.from_handle);
  if (work.to_created) {
    // The last bytes may reach the disk only as the file is closed.
    if (dos::_dos_close(work.to_handle) != 0 && *status == 0) {
      *status = -1;
      error_number = errno;
      DupFileError("Write Error");
    }
    // Written even when normal: a drive that gives a new file the archive
    // bit, as DOS did, would otherwise leave a new target with it.
    if (*status == 0 && work.to_attr <= kFindMask && !SetAttr(target, work.to_attr, false)) {
      *status = -1;
      error_number = errno;
      DupFileError("Couldn't Reset To File To Attribute");
    }
    // A target that is not a whole copy never stays under its name.
    if (*status != 0) Remove(target);
  }
  dos::_dos_setdrive(home_drive, &number_of_drives);
  dos::chdir(home_dir);
  errno = error_number;
}

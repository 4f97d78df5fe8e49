/*
 * Drops the process's open files first, then its searches, remembered host paths and diskette
 * space records.
 */
#include "platform/dosfs/dos_process.h"

#include "platform/core/machine.h"
#include "platform/dosfs/disk_space.h"
#include "platform/dosfs/file_service.h"
#include "platform/dosfs/host_path_resolver.h"

namespace kv {

void startDosProcess() {
  closeAllFiles();
  forgetAllSearches();
  HostPathResolver::forgetAll();
  DisketteSpace::forgetAll();
}

}  // namespace kv

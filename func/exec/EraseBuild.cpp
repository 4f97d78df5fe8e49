#include "func/exec/exec.h"
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"

// Shown for confirmation only; the removal works from the file list.
void EraseBuild() {
  ChangeDrive(old_drive, cur_dir);
  DosDirCurrent(0);
  CurDirPrint(dos_dir, 15, 22);
  bytes_to_copy = bytes_copy_save;

  LineStart(work_str, 128);
  LineAdd(work_str, 128, erase);
  LineAdd(work_str, 128, " ");
  LineAdd(work_str, 128, dr_spec);
  if (search_dir[0] != '\0') PathBuild(work_str, search_dir);
  PathBuild(work_str, searchfile[0] != '\0' ? searchfile : "*.*");
}

#include "func/exec/exec.h"
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"

// The full name of the file to create; no command word.
void FileCreatePath() {
  ChangeDrive(old_drive, cur_dir);
  DosDirCurrent(0);
  lchr = 39;
  CurDirPrint(dos_dir, 15, 22);
  lchr = lchr_sv;
  bytes_to_copy = bytes_copy_save;

  LineStart(work_str, 128);
  LineAdd(work_str, 128, dr_spec);
  if (search_dir[0] != '\0') PathBuild(work_str, search_dir);
  PathBuild(work_str, searchfile);
}

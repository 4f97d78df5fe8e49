/*
 * Composes an XCOPY line for function 3 and a COPY line otherwise, building the target in dir_path
 * first and then appending it to work_str.
 */
#include "func/exec/exec.h"
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"

void CopyBuild() {
  ChangeDrive(old_drive, cur_dir);
  DosDirCurrent(0);
  CurDirPrint(dos_dir, 15, 22);
  bytes_to_copy = bytes_copy_save;

  // The to path; the multi-diskette copy reads it from dir_path.
  LineStart(dir_path, 50);
  // A target that overflows the 50 characters sets line_over, which also stops the additions to
  // work_str below.
  LinePath(dir_path, 50, to_dr_spec, to_search_dir, to_searchfile);
  if (dos_func_code[0] == '3' && sub_switch == 1) LineAdd(dir_path, 50, " /S");

  LineStart(work_str, 128);
  LineAdd(work_str, 128, dos_func_code[0] == '3' ? "XCOPY " : "COPY ");
  LinePath(work_str, 128, dr_spec, search_dir, searchfile);
  LineAdd(work_str, 128, " ");
  LineAdd(work_str, 128, dir_path);
}

/*
 * Composes the restore line from the source drive alone and the full target path, with /S added
 * when sub_switch is 1.
 */
#include "func/exec/exec.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/dos.h"

void RestBuild() {
  dos::_dos_setdrive(old_drive, &number_of_drives);
  DosDirCurrent(0);
  bytes_to_copy = bytes_copy_save;

  LineStart(work_str, 128);
  LineWord(work_str, 128, restre);
  LineAdd(work_str, 128, dr_spec);
  LineAdd(work_str, 128, " ");
  LinePath(work_str, 128, to_dr_spec, to_search_dir, to_searchfile);
  if (sub_switch == 1) LineAdd(work_str, 128, " /S");

  ClrArea(12, 13, bclr, 56);
}

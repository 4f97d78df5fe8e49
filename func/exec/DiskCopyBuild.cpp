/*
 * Composes the disk copy line from the command word and the two drive specs; directories and file
 * names play no part in it.
 */
#include "func/exec/exec.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/dos.h"

void DiskCopyBuild() {
  dos::_dos_setdrive(old_drive, &number_of_drives);
  DosDirCurrent(0);
  dos::_getdcwd(old_drive, dir_path, 50);
  dos::chdir(dir_path);
  CurDirPrint(dir_path, 15, 22);
  bytes_to_copy = bytes_copy_save;

  LineStart(work_str, 128);
  LineWord(work_str, 128, dskcpy);
  LineAdd(work_str, 128, dr_spec);
  LineAdd(work_str, 128, " ");
  LineAdd(work_str, 128, to_dr_spec);
}

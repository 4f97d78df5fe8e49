#include "func/exec/exec.h"
#include "func/fileops/fileops.h"
#include "func/list/list.h"
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/dos.h"

void BackBuild() {
  char path[52];
  short slashes, i, dos_drive;

  slashes = 0;
  for (i = 0; search_dir[i] != '\0'; i++)
    if (search_dir[i] == '\\') slashes++;

  lchr = 39;
  dos_drive = DosDirCurrent(1);
  dos::_getdcwd(dos_drive, dir_path, 50);
  CurDirPrint(dir_path, 15, 22);
  bytes_to_copy = bytes_copy_save;

  // The DOS directory in front: BACKUP runs wherever the current directory is.
  LineStart(work_str, 128);
  LineAdd(work_str, 128, dos_dir);
  LineAdd(work_str, 128, "\\");
  LineWord(work_str, 128, bckup);
  LinePath(work_str, 128, dr_spec, search_dir, searchfile);
  LineAdd(work_str, 128, " ");
  LineAdd(work_str, 128, to_dr_spec);
  if (sub_switch == 1) LineAdd(work_str, 128, " /S");

  // A one-level backup takes the whole directory, whatever the file name, so
  // the estimator is given the room of every file in it.
  if (sub_switch == 0 && slashes == 0) {
    path[0] = '\0';
    PathBuild(path, dr_spec);
    PathBuild(path, search_dir);
    dir_switch = 1;
    type_switch = 1;
    show_num = 0;
    dir_bytes = 0;
    bytes_to_copy = 0;
    ChangeDrive(from_drive, path);
    dos::_getdcwd(from_drive, search_dir, 50);
    CurDirPrint(search_dir, 15, 22);
    FileFind("*.*", path, type_switch, 29, 4, 125, &show_num);
    CopySizeRebuild(from_drive, &from_copy_bytes);
    CopySizeRebuild(drive_no, &to_copy_bytes);
  }

  ClrArea(12, 13, bclr, 54);
  DosDirCurrent(1);
  // With no DOS directory there is no drive to read it back from; one its
  // drive lacks stays as named, not the directory that happens to be current.
  if (dos_drive != 0 && dos::chdir(dos_dir) == 0) dos::_getdcwd(dos_drive, dos_dir, 50);
  CurDirPrint(dos_dir, 15, 22);
  lchr = lchr_sv;
}

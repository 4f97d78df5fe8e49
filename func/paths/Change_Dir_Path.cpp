/*
 * Enters path on the drive, then reuses its buffer for the directory DOS reports, so it must hold
 * 50 bytes.
 */
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/dos.h"

void Change_Dir_Path(short drive, char* path) {
  dos::_dos_setdrive(drive, &number_of_drives);
  dos::chdir(path);
  dos::_getdcwd(drive, path, 50);
  CurDirPrint(path, 15, 22);
}

/*
 * Switches drive first, so a dir without a drive letter is resolved there.
 */
#include "func/paths/paths.h"
#include "func/state.h"
#include "platform/dos.h"

void ChangeDrive(short drive, const char* dir) {
  dos::_dos_setdrive(drive, &number_of_drives);
  dos::chdir(dir);
}

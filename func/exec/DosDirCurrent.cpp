/*
 * Finds the drive number of dos_dir from its first letter and changes to that directory.
 */
#include "func/exec/exec.h"
#include "func/state.h"
#include "platform/dos.h"

short DosDirCurrent(short select) {
  short drive;

  for (drive = 0; drive < 26 && drive_letters[drive] != dos_dir[0]; drive++) {
  }
  // Indexes start at 0 and drive numbers at 1, so a match at index 2 returns 3.
  if (drive == 26) return 0;
  drive++;
  if (select == 1) dos::_dos_setdrive(drive, &number_of_drives);
  dos::chdir(dos_dir);
  return drive;
}

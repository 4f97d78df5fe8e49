#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"

void Reset_Drive(short drive) {
  drv_path[0] = drive_letters[drive - 1];
  drv_path[1] = ':';
  drv_path[2] = '\\';
  drv_path[3] = '*';
  drv_path[4] = '.';
  drv_path[5] = '*';
  drv_path[6] = '\0';

  // With htclr equal to bclr the screen is not drawn yet: nothing to show.
  ClrArea(29, 4, bclr, 74);
  if (htclr != bclr) ResetEnv(drive - 1, 29);
  SetDosPath(drv_path);
  ClrArea(29, 4, bclr, 74);
  ChangeDrive(old_drive, cur_dir);

  SetDosEnv();

  ChangeDrive(old_drive, cur_dir);
  ClrArea(29, 19, bclr, 45);
  if (tree_cut == 1 && htclr != bclr) TreeCutMes(29);
  StrBlank(search_dir, 1, 50);
  dir_change = 0;
}

/*
 * Edits a drive letter until it names a drive that DOS accepts, or the user gives up. The letter
 * is added to work_str, DisketteCheck sees that the drive answers, and DriveSet takes its cluster
 * size before the drive is made current. Both ways of giving up leave ilen at 0.
 */
#include <string.h>

#include "func/input/fields.h"
#include "func/input/input.h"
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"

void InpDrive(char* field, short msg_row, short msg_col, short msg_width, short prompt_col,
              short row, short col, const char* prompt) {
  short start_len, edit_len, i;

  ClrArea(msg_row, msg_col, bclr, msg_width);
  InpMes(msg_row, prompt_col, prompt);
  start_len = strlen(work_str);
  for (;;) {
    String_Show(field, 2, row, col, tclr, page);
    StrAll(new_str, field, 2, 2, row, col, 1, 2, 1, tclr, htclr);
    if (ilen == 0 && l == 0) {
      Str_Blank_Show(field, 2, 2, row, col, bclr, page);
      work_str[start_len] = 0;
      return;
    }
    edit_len = ilen;
    ToUpCase(field, conv_char, 0);
    for (i = 0; i < 26; i++) {
      if (drive_letters[i] == field[0]) break;
    }
    // A character that is no drive letter brings the field straight back for editing.
    if (i == 26) continue;
    field[1] = ':';
    field[2] = 0;
    String_Show(field, 2, row, col, tclr, page);
    /* a drive that was refused must not stay in the path */
    work_str[start_len] = 0;
    PathBuild(work_str, field);
    // Set before DisketteCheck, which may put it back to 0 for a large disk.
    dir_switch = 1;
    // The place in drive_letters gives the number: a match at index 2 is drive 3.
    drive_no = i + 1;
    dos::_chdrive(drive_no);
    if (!DisketteCheck(field)) {
      ilen = 0;
      return;
    }
    DriveSet(drive_no);
    dos::_dos_setdrive(drive_no, &number_of_drives);
    // DOS reports no error for a drive it does not have, so the current drive is read back and
    // compared; a difference puts "*:" in the field and asks again.
    dos::_dos_getdrive(&new_drive);
    if (new_drive == (unsigned)drive_no) {
      String_Show(field, 2, row, col, tclr, page);
      ilen = edit_len;
      return;
    }
    strcpy(field, "*:");
  }
}

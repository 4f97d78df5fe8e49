/*
 * Edits a directory name, adds it to the path in work_str and tries to change to it. When the
 * change fails, DirCreateAsk offers to create the directory; a refusal or a failed creation leads
 * back to the field until one of the exits is met. On every way out the message rows are cleared
 * and ilen is that of the last edit.
 */
#include <string.h>

#include "func/input/fields.h"
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"

void InpDir(char* field, short msg_row, short msg_col, short msg_width, short prompt_col, short row,
            short col, const char* prompt, short* result) {
  short entry_len, shown, edit_len, asked, blank, answer, i;

  *result = 0;
  edit_len = 0;
  entry_len = strlen(work_str);
  asked = 0;
  for (;;) {
    shown = NameFieldTerm(field);
    ClrArea(msg_row, msg_col, bclr, msg_width);
    ClrArea(msg_row + 1, msg_col, bclr, msg_width);
    InpMes(msg_row, prompt_col, prompt);
    for (;;) {
      NameFieldEdit(field, row, col, shown);
      edit_len = ilen;
      // Both are 0 only after an abandoned edit, since an empty answer sets l to 1. The path is
      // then cut back to its first two characters, the drive.
      if (ilen == 0 && l == 0) {
        Str_Blank_Show(field, 50, 30, row, col, bclr, page);
        work_str[2] = 0;
        goto finish;
      }
      blank = 1;
      for (i = 0; i < 50 && field[i] != 0; i++) {
        if (field[i] != ' ') blank = 0;
      }
      // A blank answer keeps a path that already goes beyond the drive; with "C:" alone it goes on
      // to the directory change.
      if (blank && strlen(work_str) > 2) goto finish;
      ToUpCase(field, conv_char, 0);
      String_Show(field, 30, row, col, tclr, page);
      PathBuild(work_str, field);
      *result = dos::chdir(work_str);
      if (*result == 0) {
        dos::_getdcwd(drive_no, path_hold, 50);
        CurDirPrint(path_hold, 15, 22);
        goto finish;
      }
      answer = DirCreateAsk(msg_row, msg_col, msg_width, prompt_col, result, &asked);
      if (answer == 1) goto finish;
      /* refused at the second showing, or for the second time */
      if (answer == -1 && asked >= 2) goto finish;
      /* the emptied field is not drawn again before the next edit: erase it */
      Str_Blank_Show(field, 50, 30, row, col, bclr, page);
      // Takes the failed name off again, or the next PathBuild would add to it.
      work_str[entry_len] = 0;
      // A refusal goes to the outer loop, which draws the prompt again; after a failed creation
      // the field is edited at once.
      if (answer == -1) break;
    }
  }
finish:
  ilen = edit_len;
  ClrArea(msg_row, msg_col, bclr, msg_width);
  ClrArea(msg_row + 1, msg_col, bclr, msg_width);
}

/*
 * Offers to create the missing directory in work_str and takes the answer from a key or from a
 * click on the answer text. Yes creates it and makes it current, recording its full path in
 * path_hold. Every showing of the question adds one to *asked, which InpDir uses to stop asking.
 */
#include "func/input/fields.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/dos.h"
#include "platform/graph.h"

short DirCreateAsk(short msg_row, short msg_col, short msg_width, short prompt_col, short* result,
                   short* asked) {
  short first, code, click_row, click_col;

  for (;;) {
    (*asked)++;
    ClrArea(msg_row, msg_col, bclr, msg_width);
    ClrArea(msg_row + 1, msg_col, bclr, msg_width);
    InpMes(msg_row, prompt_col, work_str);
    InpMes(msg_row + 1, 19, "Directory Not Found - Create ?   Y=Yes  N=No");
    gfx::_settextposition(msg_row + 2, 40);
    for (;;) {
      MouseInit();
      MouseSetPos(msg_row + 1, 52);
      first = KeyOrButton(&code);
      if (first != -1) {
        ch = code;
        break;
      }
      // Mouse positions come in pixels and are turned into text cells of 16 by 8: m4 = 400 gives
      // row 26, and m3 = 408 gives column 52, the Y of "Y=Yes".
      click_row = m4 / 16 + 1;
      click_col = m3 / 8 + 1;
      // A click on another row is passed over without drawing the question again. One on this row
      // but outside both answers leaves a blank in first, so the question is shown and counted
      // once more.
      if (click_row != msg_row + 1) continue;
      /* the answer areas cover "Y=Yes" and "N=No" */
      first = ' ';
      if (click_col >= 52 && click_col <= 56) first = 'Y';
      if (click_col >= 59 && click_col <= 62) first = 'N';
      break;
    }
    if (first == 'Y' || first == 'y') {
      *result = dos::mkdir(work_str);
      if (*result == 0) {
        dir_change = 1;
        *result = dos::chdir(work_str);
        if (*result == 0) {
          dos::_getdcwd(drive_no, path_hold, 50);
          CurDirPrint(path_hold, 15, 22);
          return 1;
        }
        continue;
      }
      // *result still holds the failure of mkdir here, and the return of 0 lets InpDir take
      // another name.
      ClrArea(msg_row, msg_col, bclr, msg_width);
      ClrArea(msg_row + 1, msg_col, bclr, msg_width);
      InpMes(msg_row, prompt_col, work_str);
      InpMes(msg_row + 1, prompt_col, "Unable To Create Directory - Press A Key");
      KeyOrButton(&code);
      return 0;
    }
    if (first == 'N' || first == 'n') return -1;
  }
}

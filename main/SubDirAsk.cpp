#include "func/input/fields.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "main/stations.h"

void SubDirAsk() {
  short first, code, click_row, click_col;

  sub_switch = 0;
  ClrArea(29, 4, bclr, 74);
  InpMes(29, 0, "Include Sub Directories - ( Y=Yes  N=No )");
  for (;;) {
    /* the pointer starts on "Y=Yes" each time the question waits */
    MouseSetPos(29, 50);
    first = KeyOrButton(&code);
    if (first == -1) {
      click_row = m4 / 16 + 1;
      click_col = m3 / 8 + 1;
      if (click_row != 29) continue;
      /* the answer areas cover the labels where the centred question shows them */
      if (click_col >= 48 && click_col <= 52)
        first = 'Y';
      else if (click_col >= 55 && click_col <= 58)
        first = 'N';
      else
        continue;
    } else if (first == 0) {
      continue;
    }
    if (first == 'y' || first == 'Y') {
      sub_switch = 1;
      break;
    }
    if (first == 'n' || first == 'N') break;
  }
  ClrArea(29, 4, bclr, 74);
}

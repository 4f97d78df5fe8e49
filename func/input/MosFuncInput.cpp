/*
 * Polls the keyboard and the mouse in turn until one of them picks a function, leaving its code in
 * dos_func_code. ilen starts at 1 and drops to 0 only for ESC or both buttons, and dos_func_code
 * is then no answer.
 */
#include <cstdio>

#include "func/input/input.h"
#include "func/keys.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/dos.h"
#include "platform/graph.h"

void MosFuncInput() {
  m1 = 1;
  mouse(&m1, &m2, &m3, &m4);
  gfx::_displaycursor(gfx::_GCURSORON);
  ilen = 1;
  for (;;) {
    dos::fflush(stdin);
    if (dos::kbhit() != 0) {
      int key = dos::getch();
      // The second code of an extended key is stored just like a plain character.
      if (key == 0) key = dos::getch();
      gfx::_displaycursor(gfx::_GCURSOROFF);
      if (key == kEsc) {
        ilen = 0;
      } else {
        dos_func_code[0] = static_cast<char>(key);
        dos_func_code[1] = '\0';
      }
      break;
    }
    m1 = 3;
    m2 = 0;
    mouse(&m1, &m2, &m3, &m4);
    // As MouseGetStatus: a button held from an earlier answer picks nothing.
    if (m2 == 0 || MousePresses() == 0) continue;
    gfx::_displaycursor(gfx::_GCURSOROFF);
    if (m2 == 3) {
      ilen = 0;
      break;
    }
    MosDesFind(m4, m3);
    // MosDesFind leaves a blank when the click met no area, and the polling goes on.
    if (dos_func_code[0] != ' ') break;
  }
  m1 = 2;
  mouse(&m1, &m2, &m3, &m4);
}

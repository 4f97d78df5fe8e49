#include "func/input/fields.h"
#include "func/keys.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/graph.h"

short DisketteMount(const char* field) {
  short first, code;

  SetArea(18, 245, 621, 443, bclr);
  gfx::_settextposition(23, 29);
  writString("Mount Diskette In Drive", tclr, page);
  gfx::_settextposition(23, 53);
  writString(field, tclr, page);
  InpMes(26, 0, "Any Key To Continue");
  /* a local key: ch keeps the key that ended the drive field */
  first = KeyOrButton(&code);
  if ((first == -1 && m2 == 3) || first == kEsc) return 0;
  SetArea(18, 245, 621, 443, bclr);
  return 1;
}

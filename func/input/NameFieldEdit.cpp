#include <string.h>

#include "func/input/fields.h"
#include "func/input/input.h"
#include "func/screen/screen.h"
#include "func/state.h"

void NameFieldEdit(char* field, short row, short col, short shown) {
  char shown_before[30];
  char hidden[20];

  String_Show(field, shown, row, col, tclr, page);
  memcpy(shown_before, field, 30);
  memcpy(hidden, field + 30, 20);
  StrAll(new_str, field, 2, 30, row, col, 1, 30, 1, tclr, htclr);
  /* The editor ends the shown part with a NUL in position 31. A longer name
     accepted unchanged keeps its hidden positions whole; once the shown part
     is edited, the name is what was shown. */
  if (memcmp(shown_before, field, 30) == 0)
    memcpy(field + 30, hidden, 20);
  else
    memset(field + 30, ' ', 20);
  field[50] = 0;
}

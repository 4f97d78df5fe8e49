/*
 * Edits a file name and puts it in upper case, without looking for the file. Abandoning erases the
 * field on screen and leaves ilen and l at 0 for the caller to see.
 */
#include "func/input/fields.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"

void InpFile(char* field, short msg_row, short msg_col, short msg_width, short prompt_col,
             short row, short col, const char* prompt) {
  short shown;

  shown = NameFieldTerm(field);
  ClrArea(msg_row, msg_col, bclr, msg_width);
  InpMes(msg_row, prompt_col, prompt);
  NameFieldEdit(field, row, col, shown);
  if (ilen == 0 && l == 0) {
    Str_Blank_Show(field, 50, 30, row, col, bclr, page);
    return;
  }
  ToUpCase(field, conv_char, 0);
  String_Show(field, 30, row, col, tclr, page);
}

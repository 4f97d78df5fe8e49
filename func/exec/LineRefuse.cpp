#include "func/exec/exec.h"
#include "func/input/fields.h"
#include "func/screen/screen.h"
#include "func/state.h"

// Cutting the line short would run something other than what was asked.
void LineRefuse() {
  short code;

  ClrArea(12, 13, bclr, 54);
  InpMes(12, 0,
         line_over == 50 ? "To Path Over 50 Characters - Not Run"
                         : "Command Line Over 128 Characters - Not Run");
  InpMes(13, 0, "Any Key To Continue");
  KeyOrButton(&code);
  ClrArea(12, 13, bclr, 54);
  ClrArea(13, 13, bclr, 54);
}

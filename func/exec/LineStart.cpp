#include "func/exec/exec.h"
#include "func/strings/strings.h"

// Blanks behind the text, so a later termination over the whole width finds
// nothing but the text.
void LineStart(char* line, short width) {
  StrBlank(line, 1, width);
  line[0] = '\0';
}

/*
 * Appends a command name cut at its first dot, so XCOPY.EXE goes in as XCOPY and a blank.
 */
#include "func/exec/exec.h"

void LineWord(char* line, short width, const char* name) {
  char word[16];
  short i;

  // Fourteen characters, the blank and the terminator fill word exactly.
  for (i = 0; i < 14 && name[i] != '\0' && name[i] != '.'; i++) word[i] = name[i];
  word[i] = ' ';
  word[i + 1] = '\0';
  LineAdd(line, width, word);
}

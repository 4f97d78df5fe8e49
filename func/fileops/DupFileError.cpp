/*
 * Cuts a message to its first 70 characters before it goes into file_err, and ends the text within
 * those 70 positions.
 */
#include <string.h>

#include "func/fileops/fileops.h"
#include "func/state.h"
#include "func/strings/strings.h"

void DupFileError(const char* message) {
  short len, last;

  len = strlen(message);
  if (len > 70) len = 70;
  StrCopy(file_err, message, 1, len, 1);
  UnTerm(file_err, 71);
  StrTerm(file_err, 70, &last);
}

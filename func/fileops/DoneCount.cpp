/*
 * Composes done_mes from label, blank and count, such as "Files Copied: 3".
 */
#include <cstring>

#include "func/fileops/fileops.h"
#include "func/state.h"
#include "platform/dos.h"

void DoneCount(const char* label, short count) {
  char number[8];

  std::strcpy(done_mes, label);
  dos::itoa(count, number, 10);
  std::strcat(done_mes, " ");
  std::strcat(done_mes, number);
}

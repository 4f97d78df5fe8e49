#include <cstring>

#include "func/exec/exec.h"
#include "func/state.h"
#include "platform/dos.h"

// A wild-card line could read as "all of them": the count tells what is taken.
void MarkedText(char* text) {
  char number[8];
  short taken = 0, i;

  for (i = 0; i <= show_num; i++)
    if (showarr[i][1] == ':') taken++;
  dos::itoa(taken, text, 10);
  std::strcat(text, " Of ");
  // Nothing is taken only when nothing was found: none marked takes them all.
  dos::itoa(taken == 0 ? 0 : show_num_save + 1, number, 10);
  std::strcat(text, number);
  std::strcat(text, " Files Marked");
}

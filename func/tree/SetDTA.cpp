#include <cstring>

#include "func/state.h"
#include "func/tree/tree.h"

void SetDTA(short index) {
  if (index == 99) {
    std::strcpy(dta_path, "*.*");
    return;
  }
  // A level entry holds at most 50 characters, so the pattern fits its 54.
  std::strcpy(dta_path, dir[index]);
  std::strcat(dta_path, "\\*.*");
}

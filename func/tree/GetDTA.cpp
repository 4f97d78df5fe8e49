#include <cstring>

#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"
#include "platform/dos.h"

// The caller has made sure that the path fits the 50 positions of an entry.
void GetDTA(short tree_index, short level_index, short next_index) {
  const char* name = dos::_dos_getdta()->name;
  char* entry = filepath[tree_index];

  std::strcpy(entry, dir[level_index]);
  short len = static_cast<short>(std::strlen(entry));
  if (len > 3) entry[len++] = '\\';
  for (short i = 0; i < 13 && name[i] != '\0' && name[i] != ' '; i++) entry[len++] = name[i];
  entry[len] = '\0';
  if (next_index < 75) std::strcpy(dir_sub[next_index], entry);
  StrBlank(entry, len + 1, 50);
}

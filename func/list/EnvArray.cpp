#include <cstring>

#include "func/list/list.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"

void EnvArray(const char* directory, const char* name, short width, short* count) {
  char entry[51];
  StrBlank(entry, 1, 50);
  short len = 0;
  while (len < 50 && directory[len] != '\0') {
    entry[len] = directory[len];
    len++;
  }
  entry[len] = '\0';
  StrTerm(entry, 50, &len);
  len++;

  // A path longer than the entry is cut after its 50th character.
  if (EntryTextLen(name, 50) > 0) {
    if (len > 3 && len < 50) entry[len++] = '\\';
    for (short i = 0; name[i] != '\0' && len < 50; i++) entry[len++] = name[i];
  }
  UnTerm(entry, 50);
  entry[width] = '\0';
  ArrInsert(entry, width, count);
  (*count)++;
}

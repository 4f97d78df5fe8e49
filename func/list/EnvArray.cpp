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

  // A file whose path does not fit the entry is left out: cut short, the
  // path could name another file, which a copy or an erase would then take.
  const short name_len = EntryTextLen(name, 50);
  if (name_len > 0) {
    if (len > 3) entry[len++] = '\\';
    if (len + name_len > 50) return;
    for (short i = 0; i < name_len; i++) entry[len++] = name[i];
  }
  UnTerm(entry, 50);
  entry[width] = '\0';
  ArrInsert(entry, width, count);
  (*count)++;
}

/*
 * Puts the selection mark behind an entry's text, recognises it and takes it off. Characters the
 * mark overwrites wait in showtail until EntryUnmark writes them back.
 */
#include <cstring>

#include "func/list/list.h"
#include "func/state.h"

bool EntryMarked(short index) {
  const size_t len = strnlen(showarr[index], 50);
  return len >= 4 && std::strncmp(showarr[index] + len - 4, " ***", 4) == 0;
}

void EntryMark(short index) {
  char* entry = showarr[index];
  const size_t len = strnlen(entry, 50);
  // A full entry lends its last characters to the mark and gets them back.
  const size_t at = len > 46 ? 46 : len;
  // A 48-character entry is cut at 46 and lends 2 characters.
  std::memcpy(showtail[index], entry + at, len - at);
  showtail[index][len - at] = '\0';
  std::memcpy(entry + at, " ***", 5);
}

void EntryUnmark(short index, short blanks) {
  char* entry = showarr[index];
  // The entry must carry the mark, whose 4 characters are subtracted here.
  size_t at = strnlen(entry, 50) - 4;
  for (size_t i = 0; showtail[index][i] != '\0'; i++) entry[at++] = showtail[index][i];
  showtail[index][0] = '\0';
  for (short i = 0; i < blanks && at < 50; i++) entry[at++] = ' ';
  entry[at] = '\0';
}

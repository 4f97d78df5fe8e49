/*
 * Draws one entry padded with blanks to its width, at most 71, so that the whole field is painted
 * even for short text.
 */
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"
#include "platform/graph.h"

void EnvPrt(const char* entry, short row, short col, short width) {
  char line[72];
  if (width > 71) width = 71;
  StrBlank(line, 1, 71);
  for (short i = 0; i < width && entry[i] != '\0'; i++) line[i] = entry[i];
  // Ends the text at width; WrtStrVarLen would otherwise also write the character at that index.
  line[width] = '\0';
  gfx::_settextposition(row, col);
  WrtStrVarLen(line, htclr, page, width);
}

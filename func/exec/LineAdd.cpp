/*
 * Appends a piece whole or not at all; once line_over is set, later pieces are dropped whichever
 * line they are for.
 */
#include <cstring>

#include "func/exec/exec.h"
#include "func/state.h"

void LineAdd(char* line, short width, const char* text) {
  const short length = static_cast<short>(std::strlen(line));
  const short added = static_cast<short>(std::strlen(text));
  // Exactly width characters still fit, so the terminator can land on line[width] and the buffer
  // needs width + 1 bytes.
  if (line_over != 0 || length + added > width) {
    if (line_over == 0) line_over = width;
    return;
  }
  std::memcpy(line + length, text, added);
  line[length + added] = '\0';
}

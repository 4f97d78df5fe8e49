#include <cstring>

#include "func/exec/exec.h"

void LinePart(char* line, short width, const char* name) {
  const short length = static_cast<short>(std::strlen(line));
  if (name[0] == '\0') return;
  if (length == 0 || line[length - 1] != '\\') LineAdd(line, width, "\\");
  LineAdd(line, width, name);
}

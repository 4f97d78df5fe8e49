#include <cstring>

#include "func/state.h"
#include "func/strings/strings.h"

// The character and mode are part of the calling convention only.
void ToUpCase(char* s, char, short) {
  for (; *s != '\0'; s++) {
    const char* found = std::strchr(alpha_lower, *s);
    if (found != nullptr) *s = alpha_upper[found - alpha_lower];
  }
}

/*
 * Compares two entries with strcmp, so upper case sorts before lower case.
 */
#include <cstring>

#include "func/tree/tree.h"

int SortRet(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

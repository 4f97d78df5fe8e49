/*
 * Replaces the total with the room needed by a size text's value.
 */
#include "func/list/list.h"

void FileActSize(const char* size_text, std::uint32_t* total) {
  *total = ActSize(SizeValue(size_text));
}

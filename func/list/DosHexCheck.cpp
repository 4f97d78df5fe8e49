#include "func/list/list.h"
#include "func/state.h"

void DosHexCheck(short* result, unsigned char attribute) {
  if (dos_pos == 6) {
    *result = (attribute == 0x08 || attribute == 0x10) ? 1 : 0;
    return;
  }
  // Without a class the list is the one value at index 0.
  const short first = dos_pos == -1 ? 0 : dos_start;
  const short last = dos_pos == -1 ? 0 : dos_end;
  *result = 1;
  for (short i = first; i <= last; i++) {
    if (dos_attr_val_hex[i] == attribute) {
      *result = 0;
      return;
    }
  }
}

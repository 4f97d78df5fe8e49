#include "func/list/list.h"
#include "func/state.h"
#include "func/strings/collation.h"
#include "func/strings/strings.h"

void ArrInsert(char* entry, short width, short* count) {
  // The list is kept in collation order, so the first entry the new one does
  // not sort after is found by halving.
  short low = 0;
  short high = *count;
  while (low < high) {
    const short mid = (low + high) / 2;
    StrCompHL(entry, showarr[mid], 1, width, 1);
    if (comp_HL_result <= 0) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  const short at = low;
  // Equal entries stay apart: the new one goes in front.
  for (short i = *count; i > at; i--) {
    StrCopy(showarr[i], showarr[i - 1], 1, 50, 1);
    StrCopy(showsize[i], showsize[i - 1], 1, 8, 1);
    showbytes[i] = showbytes[i - 1];
  }
  StrCopy(showarr[at], entry, 1, width, 1);
  FileShow(at);
}

#include "func/list/list.h"
#include "func/state.h"
#include "func/strings/collation.h"
#include "func/strings/strings.h"

void ArrInsert(char* entry, short width, short* count) {
  short at = *count;
  for (short i = 0; i < *count; i++) {
    StrCompHL(entry, showarr[i], 1, width, 1);
    if (comp_HL_result <= 0) {
      at = i;
      break;
    }
  }
  // Equal entries stay apart: the new one goes in front.
  for (short i = *count; i > at; i--) {
    StrCopy(showarr[i], showarr[i - 1], 1, 50, 1);
    StrCopy(showsize[i], showsize[i - 1], 1, 8, 1);
    showbytes[i] = showbytes[i - 1];
  }
  StrCopy(showarr[at], entry, 1, width, 1);
  FileShow(at);
}

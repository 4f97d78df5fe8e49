/*
 * Reduces the file list to its marked entries, then strips the marks and totals the room a copy
 * needs. Deletion works in place, so text, size, byte count and lent tail shift together.
 */
#include <cstring>

#include "func/list/list.h"
#include "func/state.h"
#include "func/strings/strings.h"

namespace {

void Remove(short index) {
  for (short i = index; i < show_num; i++) {
    StrCopy(showarr[i], showarr[i + 1], 1, 50, 1);
    StrCopy(showsize[i], showsize[i + 1], 1, 8, 1);
    showbytes[i] = showbytes[i + 1];
    std::memcpy(showtail[i], showtail[i + 1], sizeof showtail[i]);
  }
  StrBlank(showarr[show_num], 1, 50);
  StrBlank(showsize[show_num], 1, 8);
  showbytes[show_num] = 0;
  showtail[show_num][0] = '\0';
  show_num--;
}

}  // namespace

void CopyDeMark() {
  // show_num goes on counting files past the array, whose last index is 299.
  if (show_num > 299) show_num = 299;
  for (short i = 0; i <= show_num;) {
    if (EntryMarked(i)) {
      i++;
    } else {
      Remove(i);
      i = 0;
    }
  }

  // A copy takes a cluster more than the size's whole clusters.
  bytes_to_copy = 0;
  short kept = 0;
  while (kept < 300) {
    short blank;
    StrBlankCheck(showarr[kept], 50, &blank);
    if (blank == 1) break;
    if (EntryMarked(kept)) EntryUnmark(kept, 0);
    // With 2048-byte clusters, 5000 bytes give 2 + 1 = 3 clusters, or 6144; an exact 4096 gives 3
    // as well.
    AddBytes(&bytes_to_copy, cluster_size == 0
                                 ? showbytes[kept]
                                 : (showbytes[kept] / cluster_size + 1) * cluster_size);
    kept++;
  }
  bytes_copy_save = bytes_to_copy;
  show_num = kept - 1;
  list_cut = 0;  // the list is now what was marked
}

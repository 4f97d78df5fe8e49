/*
 * Drops overflow slot 299, sets the last index to 298 and recomputes both byte totals from the
 * remaining entries; a shorter list is left untouched.
 */
#include "func/list/list.h"
#include "func/state.h"
#include "func/strings/strings.h"

void ListCutToListed() {
  if (show_num < 299) return;
  StrBlank(showarr[299], 1, 50);
  StrBlank(showsize[299], 1, 8);
  showbytes[299] = 0;
  showtail[299][0] = '\0';
  show_num = 298;

  bytes_to_copy = 0;
  for (short i = 0; i <= show_num; i++) {
    file_size = static_cast<std::uint32_t>(showbytes[i]);
    FileAccumSize(&bytes_to_copy);
  }
  dir_bytes = bytes_to_copy;
}

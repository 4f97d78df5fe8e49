#include "func/list/list.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/graph.h"

void FileShow(short index) {
  if (index < 299) {
    showbytes[index] = file_size;
  } else {
    // The overflow total starts again whenever its slot was blanked.
    short blank;
    StrBlankCheck(showsize[299], 8, &blank);
    showbytes[299] = (blank == 1 ? 0 : showbytes[299]) + file_size;
  }
  SizeText(showsize[index], showbytes[index]);
  FileAccumSize(&bytes_to_copy);

  // A stored file is counted after this; an overflow file already was. The
  // count grows by one per file, so only the digits that changed are written
  // (all of them for the first file of a search, on a cleared row).
  const short shown = index < 299 ? show_num + 1 : show_num;
  char count[12];
  char before[12];
  CountText(shown, count);
  CountText(static_cast<short>(shown - 1), before);
  for (short i = 0; count[i] != '\0'; i++) {
    if (shown > 1 && count[i] == before[i]) continue;
    gfx::_settextposition(29, 71 + i);
    writChar(count[i], hwin, page);
  }
}

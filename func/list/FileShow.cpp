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

  // A stored file is counted after this; an overflow file already was.
  char count[12];
  DecStr(index < 299 ? show_num + 1 : show_num, count, 3, static_cast<char>(blkchr));
  gfx::_settextposition(29, 71);
  writString(count, hwin, page);
}

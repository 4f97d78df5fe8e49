/*
 * Makes the file named in work_str in two stages. The first call refuses a name that exists, so
 * nothing is emptied before the question is answered; only then does the second call, which does
 * empty a file, get its turn. The result stays on screen until a key is pressed.
 */
#include "func/fileops/fileops.h"
#include "func/keys.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/dos.h"
#include "platform/graph.h"

namespace {

void WriteAt(short row, short col, const char* text) {
  gfx::_settextposition(row, col);
  writString(text, htclr, page);
}

void WaitForKey() {
  InpMes(23, 0, "Press A Key . . . .");
  if (dos::getch() == 0) dos::getch();
}

}  // namespace

void FileCreate() {
  int handle;

  SetArea(18, 245, 621, 443, bclr);
  if (dos::_dos_creatnew(work_str, dos::_A_NORMAL, &handle) != 0) {
    WriteAt(18, 21, "File Already Exists - Overwrite ?\ty or n");
    ch = dos::getch();
    // ESC answers no, as n does; it never empties the file.
    if (ch == 'n' || ch == 'N' || ch == kEsc) return;
    // An extended key sends 0 and then a second code; left unread, that code would answer the next
    // wait by itself.
    if (ch == 0) dos::getch();
    // The outcome is written where the question stood.
    SetArea(18, 245, 621, 443, bclr);
    if (dos::_dos_creat(work_str, dos::_A_NORMAL, &handle) != 0) {
      WriteAt(18, 33, "Couldn't Create");
      WriteAt(19, 33, work_str);
      WaitForKey();
      return;
    }
  }
  fh = handle;
  dos::_dos_close(fh);
  WriteAt(18, 35, "File Created");
  WriteAt(19, 35, work_str);
  WaitForKey();
}

#include <stdlib.h>
#include <string.h>

#include "func/fileops/fileops.h"
#include "func/input/input.h"
#include "func/keys.h"
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"
#include "platform/graph.h"

namespace {

void WriteAt(short row, short col, const char* text, short colour) {
  gfx::_settextposition(row, col);
  writString(text, colour, page);
}

// A key or a mouse button; ch keeps the key (0 for an extended one).
void WaitForAnswer() {
  MouseCursorOn();
  MouseSetPos(15, 40);
  MouseGetStatus();
  MouseCursorOff();
  if (m2 != 0) return;
  ch = dos::getch();
  if (ch == 0) dos::getch();
}

}  // namespace

void FileResize() {
  char length_text[12];
  long new_size;
  short blank;

  work_str[0] = '\0';
  PathBuild(work_str, dr_spec);
  StrBlankCheck(search_dir, strlen(search_dir), &blank);
  PathBuild(work_str, search_dir[0] != '\0' && blank == 0 ? search_dir : "");
  ChangeDrive(drive_no, work_str);
  if (strlen(work_str) == 3) work_str[2] = '\0';
  PathBuild(work_str, searchfile);
  SetArea(18, 245, 621, 443, bclr);

  fh1 =
      dos::open(work_str, dos::O_RDWR | dos::O_CREAT | dos::O_BINARY, dos::S_IREAD | dos::S_IWRITE);
  if (fh1 == -1) {
    WriteAt(27, 20, "Unable To Open", htclr);
    WriteAt(27, 35, work_str, htclr);
    InpMes(28, 0, "Press A Key . . . .");
    WaitForAnswer();
    SetArea(18, 245, 621, 443, bclr);
    return;
  }

  file_size = dos::filelength(fh1);
  StrBlank(inkey, 1, 50);
  dos::ltoa(file_size, inkey, 10);
  WriteAt(19, 25, "Current Size Is:", tclr);
  WriteAt(19, 48, inkey, htclr);
  WriteAt(21, 25, "Enter New File Size:", tclr);
  gfx::_settextposition(21, 48);
  // The size is edited as an 8-character field of blanks after its digits.
  UnTerm(inkey, 8);
  inkey[8] = '\0';
  StrAll(new_str, inkey, 2, 8, 21, 48, 1, 8, 1, tclr, htclr);
  if (ilen != 0) {
    new_size = atol(inkey);
    file_size = new_size;
    WriteAt(23, 25, "File Size Will Be:", tclr);
    // The size as it will be set: a slip such as 1O00 is confirmed as the 1 it reads as.
    dos::ltoa(new_size, length_text, 10);
    WriteAt(23, 48, length_text, htclr);
    InpMes(27, 0, "ESC To Terminate - Any Key To Continue");
    WaitForAnswer();
    if (m2 != 3 && !(m2 == 0 && ch == kEsc)) {
      // new_size, not file_size: a negative size is refused, never taken as a huge one.
      WriteAt(
          25, 25,
          dos::chsize(fh1, new_size) == 0 ? "New File Size Is:" : "File Size Not Changed:", tclr);
      dos::ltoa(dos::filelength(fh1), length_text, 10);
      WriteAt(25, 48, length_text, htclr);
      ClrArea(27, 4, bclr, 72);
      InpMes(27, 0, "Press A Key . . . .");
      WaitForAnswer();
    }
  }
  dos::close(fh1);
  SetArea(18, 245, 621, 443, bclr);
}

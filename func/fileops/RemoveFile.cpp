/*
 * Deletes the listed files from the source directory, which is made current first. A removed entry
 * is blanked and the list is drawn again, while one that could not be removed keeps its name. Two
 * counts are kept on the way: the files still there are reported at once, and the files removed
 * are handed to DoneCount.
 */
#include "func/fileops/fileops.h"
#include "func/input/fields.h"
#include "func/list/list.h"
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"
#include "platform/graph.h"

namespace {

void ShowList() {
  env_down = 0;
  env_page_num = 300;
  FilePage(17, 27, 4, 41, 36);
}

// Files still there after their removal are not left unnoticed.
void ReportLeft(short left) {
  char text[12];
  short code;

  ClrArea(29, 4, bclr, 74);
  gfx::_settextposition(29, 4);
  writString("Files Not Removed:", htclr, page);
  dos::itoa(left, text, 10);
  gfx::_settextposition(29, 23);
  writString(text, tclr, page);
  gfx::_settextposition(29, 30);
  writString("Press A Key . . . .", htclr, page);
  MouseSetPos(15, 40);
  KeyOrButton(&code);
  ClrArea(29, 4, bclr, 74);
}

}  // namespace

void RemoveFile() {
  char from_dir[54];  // a drive, a backslash and a whole 50-character directory
  short i, blank, last, left, removed;
  unsigned attr;

  from_dir[0] = '\0';
  PathBuild(from_dir, dr_spec);
  PathBuild(from_dir, search_dir);
  // The list entries go to remove() without a path, so the drive and the directory must be current
  // before the loop starts.
  dos::_dos_setdrive(fr_drive, &number_of_drives);
  dos::chdir(from_dir);
  // Reads back the directory DOS really stands in; the limit of 51 bytes stays within the 54 of
  // from_dir.
  dos::_getdcwd(fr_drive, from_dir, 51);
  CurDirPrint(from_dir, 15, 22);

  ShowList();
  gfx::_settextposition(29, 4);
  writString("Now Removing Files:", htclr, page);
  left = 0;
  removed = 0;
  for (i = 0; i <= ListLast(); i++) {
    StrBlankCheck(showarr[i], 50, &blank);
    if (showarr[i][0] == '\0' || blank == 1) continue;
    StrTerm(showarr[i], 50, &last);
    gfx::_settextposition(29, 24);
    writString(showarr[i], tclr, page);
    if (dos::remove(showarr[i]) == 0) {
      removed++;
      // Blanked before ShowList, so that the list is drawn without the removed file.
      StrBlank(showarr[i], 1, 50);
      ClrArea(29, 24, bclr, 53);
      ShowList();
    } else {
      // The next name must not show through what is left of this one.
      ClrArea(29, 24, bclr, 53);
      // A file whose attributes can no longer be read is not counted: a name that was already gone
      // is neither removed nor left.
      if (dos::_dos_getfileattr(showarr[i], &attr) == 0) left++;
    }
  }
  ClrArea(29, 4, bclr, 74);
  if (left > 0) ReportLeft(left);
  DoneCount("Files Removed:", removed);
}

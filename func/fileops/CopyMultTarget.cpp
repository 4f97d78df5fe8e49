#include <errno.h>
#include <string.h>

#include "func/fileops/fileops.h"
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
  FilePage(17, 27, 4, 40, 38);
}

// The target of a list entry in a 50-character field: dir_path itself when
// it names a file (it holds a dot), else dir_path and the entry's file name.
// False when that would not fit the field.
bool TargetName(const char* entry, char* target) {
  char dir[51], name[51];
  size_t len;

  len = strlen(dir_path);
  if (strchr(dir_path, '.') != nullptr) {
    if (len > 50) return false;
    strcpy(target, dir_path);
    return true;
  }
  PathFile(entry, dir, name);
  if (len + (len > 3 ? 1 : 0) + strlen(name) > 50) return false;
  strcpy(target, dir_path);
  if (len > 3) strcat(target, "\\");
  strcat(target, name);
  return true;
}

// Row 13 holds a report at a time; the function label at its end is put
// back, since nothing draws it again before the next screen build.
void ClearReport() {
  ClrArea(13, 4, bclr, 74);
  gfx::_settextposition(13, 68);
  writString("9=Tree", tclr, page);
}

void ReportFailure() {
  ClearReport();
  gfx::_settextposition(13, 10);
  dos::perror(file_err);
  if (dos::getch() == 0) dos::getch();
  StrBlank(file_err, 1, 70);
  ClearReport();
}

void AskForDiskette() {
  short last;

  ClrArea(29, 4, bclr, 74);
  StrBlank(file_err, 1, 70);
  strcpy(file_err, "Mount Formatted Diskette In Drive");
  UnTerm(file_err, 71);
  StrTerm(file_err, 70, &last);
  StrCopy(file_err, to_dr_spec, 1, 2, last + 3);
  UnTerm(file_err, 71);
  StrTerm(file_err, 70, &last);
  StrCopy(file_err, "- Press Any Key", 1, 15, last + 3);
  UnTerm(file_err, 71);
  StrTerm(file_err, 70, &last);
  gfx::_settextposition(29, 10);
  WrtStrVarLen(file_err, htclr, page, last + 1);

  MouseInit();
  MouseCursorOn();
  MouseSetPos(6, 40);
  MouseGetStatus();
  MouseCursorOff();
  if (m2 == 0 && dos::getch() == 0) dos::getch();

  ClrArea(29, 4, bclr, 74);
  StrBlank(file_err, 1, 70);
}

}  // namespace

void CopyMultTarget() {
  struct dos::diskfree_t figures = {};
  unsigned long capacity, cluster, free_bytes, need;
  char target[51];
  short remaining, copied, done, i, result, last;

  dos::_dos_getdiskfree(t_drive, &figures);
  capacity = (unsigned long)figures.sectors_per_cluster * figures.total_clusters *
             figures.bytes_per_sector;
  cluster = (unsigned long)figures.bytes_per_sector * figures.sectors_per_cluster;
  if (cluster == 0) {
    DoneCount("Files Copied:", 0);
    return;
  }

  remaining = ListLast() + 1;
  done = 0;
  ShowList();
  for (;;) {
    free_bytes = capacity;
    copied = 0;
    for (i = 0; i <= ListLast(); i++) {
      if (showarr[i][1] != ':') continue;
      // An exact number of clusters is counted one more, an empty file one.
      need = (SizeValue(showsize[i]) / cluster + 1) * cluster;
      if (need > free_bytes) continue;
      free_bytes -= need;
      copied++;
      remaining--;
      StrTerm(showarr[i], 50, &last);
      if (TargetName(showarr[i], target)) {
        DupFile(showarr[i], target, fr_drive, t_drive, &result);
      } else {
        result = -1;
        errno = ENAMETOOLONG;
        DupFileError("Couldn't Create");
      }
      if (result == -1)
        ReportFailure();
      else
        done++;
      StrBlank(showarr[i], 1, 50);
      ShowList();
      if (remaining == 0) break;
    }
    if (remaining == 0 || copied == 0) break;
    AskForDiskette();
  }
  DoneCount("Files Copied:", done);
}

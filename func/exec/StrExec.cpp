/*
 * Carries a filled-in function from its fields to its end: the fields are terminated, Build
 * composes work_str, TallyStart may run first for a target on drive 1 or 2, ExecConfirm asks, and
 * Dispatch runs the line or calls the file routine. Each exit passes through WayOut, because the
 * steps before it move the current drive and directory.
 */
#include "func/exec/exec.h"
#include "func/fileops/fileops.h"
#include "func/list/list.h"
#include "func/paths/paths.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"

namespace {

// Composes the function's line; 0 when the function is done without one.
short Build(char code) {
  switch (code) {
    case '0':
      BackBuild();
      return 1;
    case '1':
      RestBuild();
      return 1;
    case '2':
    case '3':
      CopyBuild();
      return 1;
    case '5':
      DiskCopyBuild();
      return 1;
    case '6':
      EraseBuild();
      return 1;
    case '7':
      FileCreatePath();
      return 1;
    case '9':
      TreeBuild();
      return 1;
    case '8':
      FileResize();
      return 0;
    default:
      return 0;
  }
}

// Runs the confirmed function; the lines of Copy, Erase and Create are only shown.
void Dispatch(char code) {
  switch (code) {
    case '6':
      RemoveFile();
      break;
    case '2':
      CopyMultTarget();
      break;
    case '7':
      FileCreate();
      break;
    // Functions 0, 1, 3, 5 and 9 come here, so their work_str is really executed.
    default:
      DosRun();
      break;
  }
}

// Where every function ends: the home drive and directory.
void WayOut() {
  ChangeDrive(old_drive, cur_dir);
  dos::_getdcwd(old_drive, cur_dir, 50);
}

}  // namespace

void StrExec(short* status) {
  const char code = dos_func_code[0];
  short last;

  *status = 1;
  StrTerm(dr_spec, 2, &last);
  StrTerm(search_dir, 50, &last);
  StrTerm(searchfile, 50, &last);
  StrTerm(to_dr_spec, 2, &last);
  StrTerm(to_search_dir, 50, &last);
  StrTerm(to_searchfile, 50, &last);
  StrBlank(work_str, 1, 128);
  // Must be cleared before Build, since LineAdd writes nothing while line_over is set.
  line_over = 0;

  if (Build(code) == 0) {
    *status = 0;
    WayOut();
    return;
  }
  StrTerm(work_str, 128, &last);
  // Tested before the estimator and the prompt, so an incomplete line is neither confirmed nor
  // run.
  if (line_over != 0) {
    LineRefuse();
    *status = 0;
    WayOut();
    return;
  }

  if ((drive_no == 1 || drive_no == 2) && (code == '0' || code == '2' || code == '3')) {
    const short answer = TallyStart();
    if (answer != 1) {
      if (answer == 0) *status = 0;
      WayOut();
      return;
    }
  }

  // A copy works from the marked list, so the list is on the screen when the question is asked.
  if (code == '2') {
    env_down = 0;
    env_page_num = 300;
    FilePage(17, 27, 4, 40, 38);
  }
  if (ExecConfirm() == 0) {
    *status = 0;
    WayOut();
    return;
  }
  Dispatch(code);
  WayOut();
}

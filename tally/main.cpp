// KVTALLY: how many diskettes the chosen files need on the target drive.
// KVTALLY drive from_bytes to_bytes settings; exit code 1 when the figures
// were shown, 0 when the drive or its diskette is not recognised.
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/host_options.h"
#include "tally/tally.h"

namespace {

// The settings string's 12 positions, blanks for any the caller left out.
void ReadSettings(const char* arg) {
  char settings[13];
  short i;

  StrBlank(settings, 1, 12);
  for (i = 0; i < 12 && arg[i] != '\0'; i++) settings[i] = arg[i];
  StrInt(settings, 1, 2, &bclr);
  StrInt(settings, 3, 2, &htclr);
  StrInt(settings, 5, 1, &page);
  mosyn[0] = settings[5];
  mosyn[1] = '\0';
  StrInt(settings, 7, 1, &no_boot);
  mos_sup = settings[7] == 'Y' ? 89 : 32;
  StrInt(settings, 9, 2, &tclr);
  StrInt(settings, 11, 2, &hwin);
}

void WaitKeyOrButton() {
  MouseCursorOn();
  MouseGetStatus();
  MouseCursorOff();
  if (m2 != 0) return;
  if (dos::getch() == 0) dos::getch();
}

}  // namespace

int main(int argc, char** argv) {
  kv::answerHostOptions(argc, argv, kv::Program::tally);
  dos::startup(&argc, argv);
  const char* empty = "";
  const char* target = argc > 1 ? argv[1] : empty;
  unsigned home_drive;
  char home_dir[52];
  short letter, cols;

  // Started on its own, not over KVMENU's screen: the figures need its rows.
  if (getMode(&cols) != gfx::_VRES16COLOR) gfx::_setvideomode(gfx::_VRES16COLOR);
  ReadSettings(argc > 4 ? argv[4] : empty);
  StrULong(argc > 2 ? argv[2] : empty, &from_copy_bytes);
  StrULong(argc > 3 ? argv[3] : empty, &to_copy_bytes);
  stat_ret = 1;

  dos::_dos_getdrive(&home_drive);
  dos::_getdcwd(home_drive, home_dir, 50);
  ClrArea(29, 4, bclr, 73);

  dr_spc = target[0];
  for (letter = 0; letter < 26 && drive_letters[letter] != dr_spc; letter++) {
  }
  if (letter == 26) {
    stat_ret = 0;
  } else if (no_boot == 1) {
    from_copy_bytes = 0;
    t_bytes = 0;
    a_bytes = 0;
    to_copy_bytes = 0;
    number_of_diskettes = 1;
    TallyShow("Type Unknown");
    WaitKeyOrButton();
  } else if (dos::_dos_getdiskfree(letter + 1, &drive) != 0 || DiskFigures() == 0) {
    stat_ret = 0;
  } else {
    TallyShow(dr_desc[disk_point]);
    WaitKeyOrButton();
  }

  dos::_dos_setdrive(home_drive, &number_of_drives);
  dos::chdir(home_dir);
  dos::_getdcwd(home_drive, home_dir, 50);
  lchr = 39;
  CurDirPrint(home_dir, 15, 22);
  ClrArea(27, 4, bclr, 73);
  SetArea(18, 245, 621, 441, bclr);
  return stat_ret;
}

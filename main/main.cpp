// KVMENU: start-up, the function menu loop and the way out.
#include "func/exec/exec.h"
#include "func/input/input.h"
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"
#include "main/stations.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/host_options.h"

namespace {

void StartUp() {
  old_drive = static_cast<short>(dos::_getdrive());
  // Makes the first ScreenBuild call SetDosEnv before it looks up the home drive in cur_dir.
  dir_change = 1;
  dos_dir[0] = '\0';
}

// Runs at start and after every function that left the screen in text mode.
Station ScreenBuild() {
  oldcursor = gfx::_gettextcursor();
  dos::_setmode(0, dos::O_TEXT);
  gfx::_settextcursor(newcursor);
  if (dir_change == 1) SetDosEnv();

  // Finds the home drive's place in drive_letters; drives count from 1, so index 2 becomes drive
  // 3. The search stops at 25 even without a match.
  short home = 0;
  while (home < 25 && drive_letters[home] != cur_dir[0]) home++;
  // With htclr equal to bclr the scan shows no progress on a screen not drawn yet.
  const short htclr_keep = htclr;
  htclr = bclr;
  cur_drv_no = home + 1;
  Reset_Drive(cur_drv_no);
  cur_drv_no = old_drive;
  htclr = htclr_keep;
  dir_change = 0;

  // The second call is tried only when the first returns 0; if both do, the program leaves through
  // kExit.
  if (GetVideoMode() == 0 && SetBestColorGraphicsMode() == 0) return kExit;
  SetFactors();
  mos_sup = 'Y';
  blkchr = ' ';
  page = getPage();
  gfx::_settextcolor(7);
  lchr = 46;
  lchr_sv = 46;

  // Interrupt 0x33 with AX 0 resets the mouse driver and returns 0 in AX when there is none. The
  // zeroed registers select that function.
  union dos::REGS regs = {};
  dos::int86(0x33, &regs, &regs);
  mosyn[0] = regs.x.ax == 0 ? 'N' : 'Y';
  mosyn[1] = '\0';
  if (MouseInUse()) MouseInit();

  border_clr = 7;
  bclr = 0;
  tclr = 14;
  alt_tclr = 10;
  htclr = 15;
  hwin = 11;
  Set_Help_Screen();
  return kRedraw;
}

Station Redraw() {
  if (dir_change == 1) SetDosEnv();
  dir_change = 0;
  return kFunctionMenu;
}

// Blanks every field and erases what the screen shows of it.
void BlankFields() {
  Str_Blank_Show(dos_func_code, 1, 1, 3, 77, bclr, page);
  Str_Blank_Show(dr_spec, 2, 2, 5, 30, bclr, page);
  // The two directories are blanked in memory only. Their rows on screen are wiped below: row 6 by
  // the first searchfile call, row 9 by the to_search_dir call.
  StrBlank(search_dir, 1, 50);
  StrBlank(to_search_dir, 1, 50);
  gfx::_settextposition(15, 75);
  writString("    ", bclr, page);
  Str_Blank_Show(searchfile, 50, 30, 6, 30, bclr, page);
  Str_Blank_Show(searchfile, 50, 30, 7, 30, bclr, page);
  Str_Blank_Show(to_dr_spec, 2, 2, 8, 30, bclr, page);
  Str_Blank_Show(to_search_dir, 50, 30, 9, 30, bclr, page);
  Str_Blank_Show(to_searchfile, 50, 30, 10, 30, bclr, page);
}

// Each round starts from the home drive and directory, whatever the last function made current. A
// cancelled entry ends the program, and a code that is no digit brings the menu up again.
Station FunctionMenu() {
  ChangeDrive(old_drive, cur_dir);
  SetArea(18, 245, 621, 443, bclr);
  gfx::_setcolor(tclr);
  // path_hold must hold the home directory when parameter entry starts: Restore's default target
  // is taken from its index 3 on, past the "C:\".
  dos::_getdcwd(old_drive, path_hold, 50);
  CurDirPrint(path_hold, 15, 22);
  ClrArea(29, 4, bclr, 74);
  ClrArea(12, 13, bclr, 54);
  ClrArea(13, 13, bclr, 54);
  dir_switch = 0;
  BlankFields();
  // What the last Copy or Erase did stays in view until the next function.
  const bool told = done_mes[0] != '\0';
  if (told) {
    gfx::_settextposition(29, 4);
    writString(done_mes, htclr, page);
    // Emptied once shown, so the message appears for one menu round; told remembers to clear row
    // 29 afterwards.
    done_mes[0] = '\0';
  }

  ClrArea(12, 13, bclr, 54);
  InpMes(12, 0, "Enter Function Code - ESC To Terminate");
  gfx::_settextposition(3, 77);
  if (MouseInUse()) {
    MouseCursorOn();
    MouseSetPos(3, 77);
    MouseCursorOff();
    MosFuncInput();
    gfx::_settextposition(3, 77);
    writString(dos_func_code, htclr, page);
  } else {
    StrAll(new_str, dos_func_code, 2, 1, 3, 77, 1, 1, 1, tclr, htclr);
  }
  ClrArea(12, 13, bclr, 54);
  if (told) ClrArea(29, 4, bclr, 74);

  if (ilen == 0) return kExit;
  // ParamEntry uses the code minus '0' as an index into its ten stations, so nothing but a digit
  // may pass.
  if (dos_func_code[0] < '0' || dos_func_code[0] > '9') return kFunctionMenu;
  // Execution chooses the next station from this copy; dos_func_code itself is set to "9" for a
  // while when lists are shown.
  StrCopy(dos_func_save, dos_func_code, 1, 1, 1);
  String_Show(dos_func_code, 1, 3, 77, tclr, page);
  return kParameterEntry;
}

Station Execution() {
  status = 0;
  StrExec(&status);
  dos::flushall();
  // A changed directory matters to the loaded tree only if it lies on the same drive; the flag is
  // dropped either way.
  if (dir_change == 1 && drive_no == cur_drv_no) Reset_Drive(drive_no);
  dir_change = 0;
  // These functions go straight back to the menu, while the others need mode, mouse and colours
  // set up again by ScreenBuild.
  switch (dos_func_save[0]) {
    case '2':
    case '4':
    case '6':
    case '7':
    case '8':
      return kRedraw;
    default:
      return kScreenBuild;
  }
}

// The home drive and directory are put back before the exit because DOS keeps the current
// directory after a program ends.
[[noreturn]] void ExitSequence() {
  MouseInit();
  gfx::_settextcursor(oldcursor);
  dos::flushall();
  gfx::_setvideomode(gfx::_DEFAULTMODE);
  ChangeDrive(old_drive, cur_dir);
  dos::system("CLS");
  dos::exit(0);
}

}  // namespace

// Runs the stations as a state machine in which each one returns its successor. The kExit case
// needs no break, since ExitSequence does not return.
int main(int argc, char** argv) {
  kv::answerHostOptions(argc, argv, kv::Program::menu);
  dos::startup(&argc, argv);
  StartUp();
  Station next = kScreenBuild;
  for (;;) {
    switch (next) {
      case kScreenBuild:
        next = ScreenBuild();
        break;
      case kRedraw:
        next = Redraw();
        break;
      case kFunctionMenu:
        next = FunctionMenu();
        break;
      case kParameterEntry:
        next = ParamEntry();
        break;
      case kExecution:
        next = Execution();
        break;
      case kExit:
        ExitSequence();
    }
  }
}

/*
 * Runs KVTALLY.EXE and waits for it, passing the target drive, both byte totals and a 12-character
 * settings string, and turns its exit code into the answer for StrExec.
 */
#include <cerrno>

#include "func/exec/exec.h"
#include "func/paths/paths.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"

namespace {

// value in width digits, zero-filled, at position first of settings.
void SettingAt(char* settings, short first, short value, short width) {
  // Value 7 in width 2 is stored as 07; inkey is scratch here and loses its content.
  DecStr(value, inkey, width, '0');
  StrCopy(settings, inkey, 1, width, first);
}

}  // namespace

short TallyStart() {
  char settings[13];
  char from_text[12];
  char to_text[12];

  // The estimator is found in the home directory.
  ChangeDrive(old_drive, cur_dir);

  StrBlank(settings, 1, 12);
  SettingAt(settings, 1, bclr, 2);
  SettingAt(settings, 3, htclr, 2);
  SettingAt(settings, 5, page, 1);
  // Positions count from 1 but indexes from 0: settings[5] is position 6, between page at 5 and
  // no_boot at 7.
  settings[5] = mosyn[0];
  SettingAt(settings, 7, no_boot, 1);
  settings[7] = mos_sup == 'Y' ? 'Y' : ' ';
  SettingAt(settings, 9, tclr, 2);
  SettingAt(settings, 11, hwin, 2);
  settings[12] = '\0';
  dos::ultoa(from_copy_bytes, from_text, 10);
  dos::ultoa(to_copy_bytes, to_text, 10);

  ilen = static_cast<short>(dos::spawnl(dos::P_WAIT, "KVTALLY.EXE", "KVTALLY.EXE", to_dr_spec,
                                        from_text, to_text, settings, nullptr));
  if (ilen == -1) {
    dos::printf("\nilen %d %s\n", ilen, dos::strerror(errno));
    if (dos::getch() == 0) dos::getch();
    return -1;
  }
  return ilen == 0 ? 0 : 1;
}

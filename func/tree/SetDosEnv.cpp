/*
 * Records the current drive and directory as home and resets what depends on them: cluster size,
 * attribute class, DOS directory and list paging. The home directory must be current on entry,
 * which is why Reset_Drive calls ChangeDrive first.
 */
#include "func/state.h"
#include "func/tree/tree.h"
#include "platform/dos.h"

void SetDosEnv() {
  old_drive = static_cast<short>(dos::_getdrive());
  dos::_getdcwd(old_drive, cur_dir, 50);

  struct dos::diskfree_t df;
  if (dos::_dos_getdiskfree(old_drive, &df) == 0) {
    // The cast comes before the multiplication because 128 sectors of 512 bytes make 65536, too
    // much for 16 bits.
    cluster_size = static_cast<std::uint32_t>(df.sectors_per_cluster) * df.bytes_per_sector;
  } else if (cluster_size == 0) {
    cluster_size = 512;  // room is rounded to clusters, so it must never be 0
  }
  dir_bytes = 0;

  dos_attr_type[0] = ' ';
  dos_attr_type[1] = '\0';
  // With the code table "NRHSDA ", a blank is class 6, slots 48 to 55.
  DosAttrCheck(&dos_pos, &dos_start, &dos_end);

  // The DOS directory is what COMSPEC holds before its second backslash.
  if (dos_dir[0] == '\0') {
    const char* comspec = dos::getenv("COMSPEC");
    if (comspec != nullptr) {
      short backslashes = 0;
      for (short i = 0; i < 51 && comspec[i] != '\0'; i++) {
        // C:\DOS\COMMAND.COM gives C:\DOS; a path with a single backslash leaves dos_dir empty.
        if (comspec[i] == '\\' && ++backslashes == 2) {
          for (short j = 0; j < i; j++) dos_dir[j] = comspec[j];
          dos_dir[i] = '\0';
          break;
        }
      }
    }
  }

  dos::_dos_setdrive(old_drive, &number_of_drives);
  dos::chdir(cur_dir);
  dos::_getdcwd(old_drive, cur_dir, 50);

  env_page = 22;
  env_down = 0;
  // Lies beyond the last slot, so the next forward EnvPage starts at entry 0.
  env_page_num = 300;
}

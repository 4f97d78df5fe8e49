/*
 * Finds out whether the drive in drive_no answers, asking for a diskette when six tries fail.
 * Drives 1 and 2 are then reset and tried again, with a limited number of further prompts. Giving
 * up at a prompt returns 0.
 */
#include <cstdint>

#include "func/input/fields.h"
#include "func/state.h"
#include "platform/dos.h"

short DisketteCheck(const char* field) {
  struct dos::diskfree_t free_space;
  struct dos::diskinfo_t info = {};
  short bios_drive, tries, prompts;

  // The BIOS counts drives from 0 and DOS from 1, so drive_no 1 is BIOS drive 0.
  bios_drive = drive_no - 1;
  prompts = 0;
  for (tries = 0; tries < 6; tries++) {
    if (DisketteTry(bios_drive)) break;
  }
  if (tries < 6) {
    /* no diskette holds more than 5760 sectors */
    if (dos::_dos_getdiskfree(drive_no, &free_space) == 0 &&
        (std::uint32_t)free_space.sectors_per_cluster * free_space.total_clusters > 5760)
      dir_switch = 0;
  } else if (!DisketteMount(field)) {
    return 0;
  }
  if (drive_no > 2) return 1;
  for (;;) {
    info.drive = bios_drive;
    dos::_bios_disk(dos::_DISK_RESET, &info);
    DisketteTry(bios_drive);
    for (tries = 0; tries < 6; tries++) {
      if (DisketteTry(bios_drive)) return 1;
    }
    /* after the third prompt the entry goes on all the same */
    if (prompts == 2) return 1;
    prompts++;
    if (!DisketteMount(field)) return 0;
  }
}

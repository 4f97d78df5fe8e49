/*
 * Sets the cluster size that ActSize rounds with: 8 sectors of 512 bytes give 4096.
 */
#include <cstdint>

#include "func/input/fields.h"
#include "func/state.h"
#include "platform/dos.h"

void DriveSet(short drive) {
  struct dos::diskfree_t free_space;

  if (dos::_dos_getdiskfree(drive, &free_space) != 0) return;
  cluster_size = (std::uint32_t)free_space.sectors_per_cluster * free_space.bytes_per_sector;
}

#include "func/state.h"
#include "tally/tally.h"

short DiskFigures() {
  t_clusters = drive.total_clusters;
  a_clusters = drive.avail_clusters;
  sect_per_cluster = drive.sectors_per_cluster;
  bytes_per_sect = drive.bytes_per_sector;
  t_sectors = sect_per_cluster * t_clusters;
  t_bytes = t_sectors * bytes_per_sect;
  work = sect_per_cluster * a_clusters;
  a_bytes = work * bytes_per_sect;
  // A drive that reports no room at all must not divide by zero.
  if (t_bytes == 0) return 0;
  number_of_diskettes = to_copy_bytes / t_bytes;
  if (number_of_diskettes * t_bytes < to_copy_bytes) number_of_diskettes++;
  for (disk_point = 0; disk_point < 4; disk_point++)
    if (dr_size[disk_point] < t_bytes) return 1;
  return 0;
}

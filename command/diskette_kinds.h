// The diskette kinds a drive can be, as the BIOS numbers them, with the
// layout DOS's format gave each: what DISKCOPY shows and BACKUP /F writes.
#pragma once

struct DisketteKind {
  unsigned char bios_type;  // what the BIOS's drive parameters give in BL
  unsigned short clusters;
  int tracks;   // per side; two sides
  int sectors;  // per track
  unsigned short total_sectors;
  unsigned char sectors_per_cluster;
  unsigned short root_entries;
  unsigned short sectors_per_fat;
  unsigned char media;
};

constexpr DisketteKind kDisketteKinds[] = {
    {1, 354, 40, 9, 720, 2, 112, 2, 0xFD},
    {3, 713, 80, 9, 1440, 2, 112, 3, 0xF9},
    {2, 2371, 80, 15, 2400, 1, 224, 7, 0xF9},
    {4, 2847, 80, 18, 2880, 1, 224, 9, 0xF0},
};

// The sectors each kind leaves for clusters after the boot sector, two FATs
// and the root directory.
constexpr bool KindsAgree() {
  for (const DisketteKind& kind : kDisketteKinds) {
    unsigned before = 1u + 2u * kind.sectors_per_fat + kind.root_entries * 32u / 512u;
    if (kind.total_sectors != kind.tracks * 2 * kind.sectors ||
        (kind.total_sectors - before) / kind.sectors_per_cluster != kind.clusters) {
      return false;
    }
  }
  return true;
}
static_assert(KindsAgree());

/*
 * Adds up the room the listed files take on a drive, each rounded up to whole clusters, and shows
 * the total on row 29.
 */
#include "func/fileops/fileops.h"
#include "func/list/list.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"
#include "platform/graph.h"

void CopySizeRebuild(short drive, std::uint32_t* total) {
  struct dos::diskfree_t figures;
  std::uint32_t cluster;
  std::uint64_t size;
  char text[12];
  short i;

  if (dos::_dos_getdiskfree(drive, &figures) == 0 && figures.sectors_per_cluster != 0 &&
      figures.bytes_per_sector != 0) {
    cluster = (std::uint32_t)figures.sectors_per_cluster * figures.bytes_per_sector;
  } else {
    gfx::_settextposition(13, 10);
    dos::perror("can't get drive info");
    if (dos::getch() == 0) dos::getch();
    // Without usable drive figures the total is still built, from an assumed cluster size.
    cluster = drive == 1 || drive == 2 ? 1024 : 2048;
  }

  *total = 0;
  for (i = 0; i < 300; i++) {
    size = SizeValue(showsize[i]);
    // With 1024-byte clusters, 1025 bytes count as 2048 and an empty file as 0.
    AddBytes(total, (size + cluster - 1) / cluster * cluster);
  }

  dos::ultoa(*total, text, 10);
  BumpChar(text, 9, blkchr);
  gfx::_settextposition(29, 66);
  writString(text, tclr, page);
}

// Formatting a diskette through the BIOS disk service, as BACKUP /F does.
#pragma once

// Whether the drive holds a diskette DOS cannot read whose sectors the BIOS
// reaches: one never formatted.
int Unformatted(int drive);

// Formats the diskette for its drive's kind: every track, then a boot
// sector with the kind's figures, two empty FATs and an empty root
// directory. Shows "Formatting..." and "Format complete", or why it failed;
// 1 when it is done.
int FormatDiskette(int drive);

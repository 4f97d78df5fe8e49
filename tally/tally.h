// KVTALLY, the diskette estimator: its own program-wide variables (besides the
// ones of func/state.h that the shared screen, mouse and string routines read,
// which tally/state.cpp defines for it) and its routines.
#pragma once

#include <cstdint>

#include "platform/dos.h"

extern char dr_spc;            // the target drive letter
extern dos::diskfree_t drive;  // the target drive's figures as DOS reports them
extern std::uint32_t t_clusters;
extern std::uint32_t a_clusters;
extern std::uint32_t sect_per_cluster;
extern std::uint32_t bytes_per_sect;
extern std::uint32_t t_sectors;
extern std::uint32_t t_bytes;  // capacity
extern std::uint32_t work;
extern std::uint32_t a_bytes;  // free space
extern std::uint32_t number_of_diskettes;
extern short disk_point;  // index into dr_size and dr_desc
extern short stat_ret;    // the exit code
extern const std::uint32_t dr_size[4];
extern const char dr_desc[4][32];

// Positions first..first+length-1 of s into inkey, their decimal value into
// value (blanks and a sign skipped, digits up to the first other character).
void StrInt(const char* s, short first, short length, short* value);
// The same reading of a whole argument as an unsigned 32-bit count.
void StrULong(const char* s, std::uint32_t* value);
// Capacity, free space and diskettes needed from drive and to_copy_bytes;
// 1 with disk_point set when the capacity is one of the kinds, else 0.
short DiskFigures();
// The figures in the lower box; desc is the kind of diskette.
void TallyShow(const char* desc);

// KVTALLY's program state: its own figures, and the variables of the shared
// screen, mouse and string routines, filled from its command line.
#include "func/state.h"

#include "tally/tally.h"

// Filled from the command line.
short bclr;
short htclr;
short tclr;
short hwin;
short page;
char mosyn[2];
short mos_sup;
short no_boot;
std::uint32_t from_copy_bytes;
std::uint32_t to_copy_bytes;

char dr_spc;
dos::diskfree_t drive;
std::uint32_t t_clusters;
std::uint32_t a_clusters;
std::uint32_t sect_per_cluster;
std::uint32_t bytes_per_sect;
std::uint32_t t_sectors;
std::uint32_t t_bytes;
std::uint32_t work;
std::uint32_t a_bytes;
std::uint32_t number_of_diskettes;
short disk_point;
short stat_ret;

const std::uint32_t dr_size[4] = {1440000, 1200000, 720000, 360000};
const char dr_desc[4][32] = {"1.44MB 3 1/2 Diskette", "1.2MB 5 1/4 Diskette",
                             "720KB 3 1/2 Diskette", "360KB 5 1/4 Diskette"};
char inkey[52];

// The text grid of the 640 by 480 screen KVMENU leaves.
short lchr = 46;
short r_p = 16;
short c_p = 8;
short o_width = 8;
float r_factor = 1.0f;
float c_p_factor = 1.0f;
float r_p_factor = 1.0f;
short x1_xy;
short y1_xy;
short x2_xy;
short y2_xy;
char vline[130];

short m1;
short m2;
short m3;
short m4;
unsigned number_of_drives;

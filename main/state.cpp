// KVMENU's program state: one definition of every program-wide variable.
#include "func/state.h"

// Variables without an initializer start as zero, so the strings are empty and the numbers 0 until
// a station sets them.
char dos_func_code[2];
char dos_func_code_sav[4];
char dos_func_save[2];

char dr_spec[4];
// Fields hold 50 characters padded with blanks, plus a NUL; an untouched field is therefore tested
// for blanks as well as for an empty string.
char search_dir[52];
char searchfile[52];
short sub_switch;
char to_dr_spec[4];
char to_search_dir[51];
char to_searchfile[51];

char dir_path[52];
char work_str[130];
char path_hold[52];
char new_str[52];
char dr_wrk[4];
char inkey[52];
char file_err[71];
// Shown once by the next function menu, which then empties it.
char done_mes[41];
char vline[130];

const char bckup[11] = "BACKUP.COM";
const char restre[12] = "RESTORE.COM";
const char dskcpy[13] = "DISKCOPY.COM";
const char erase[6] = "ERASE";
const char tree[5] = "TREE";
short line_over;

short old_drive;
char cur_dir[52];
char dos_dir[52];
short cur_drv_no;
short drive_no;
short from_drive;
short fr_drive;
short t_drive;
unsigned new_drive;
unsigned number_of_drives;
std::uint32_t cluster_size;

// The colours get their values in ScreenBuild, except that htclr is briefly set equal to bclr
// during the first scan there.
short tclr;
short htclr;
short bclr;
short hwin;
short alt_tclr;
short border_clr;
std::int32_t nc[16];

short page;
short lchr;
short lchr_sv;
short blkchr;
short newcursor = 7;
short oldcursor;
short r_p = 16;
short c_p = 8;
short o_width = 8;
float r_factor = 1.0f;
float c_p_factor = 1.0f;
float r_p_factor = 1.0f;
// The pixel corners of the box ShowItem draws, read right after its CalcXY call.
short x1_xy;
short y1_xy;
short x2_xy;
short y2_xy;

char mosyn[2];
short mos_sup;
short no_boot;
short m1;
// In the picker m2 is 0 without a click and 3 for a cancel; m3 and m4 are the pointer's pixel
// column and row.
short m2;
short m3;
short m4;

// Shared result of the input routines, where 0 means cancelled; read it before the next call,
// since StrTerm is handed it too.
short ilen;
short ch;
short l;
short k;
// Holds the key that ended the last prompt; while it equals kPgDn, the directory and file prompts
// that follow are skipped.
short pgdn;
short comp_result;
short comp_HL_result;

short dir_switch;
short type_switch;
short dir_change;
short status;
// The count before files are selected; a different show_num afterwards tells that the selection
// changed it.
short show_num_save;
// List index of the entry on the first row: with 22 here and a first row of 17, row 20 shows entry
// 25.
short env_page_num;
short rw;
short cl;
short env_page;
short env_down;
std::uint32_t from_copy_bytes;
std::uint32_t to_copy_bytes;
std::uint32_t bytes_to_copy;
std::uint32_t bytes_copy_save;
std::uint32_t dir_bytes;
std::uint32_t file_size;
std::uint32_t act_bytes;
short dos_ret;

// Valid indexes run from 0 to 299, a limit the picker checks by number, so a new size must be
// changed there too.
char showarr[300][51];
char showsize[300][9];
short show_num;
std::uint64_t showbytes[300];
char showtail[300][5];
short list_cut;

short fh;
short fh1;

char filepath[192][51];
char dir[75][51];
char dir_sub[75][51];
char drv_path[7];
char dta_path[55];
short tree_cut;

char dos_attr_type[2];
short dos_pos;
short dos_start;
short dos_end;
// Its seven characters, the last a blank, stand in the same order as the descriptions below.
char dos_attr_val_code[8] = "NRHSDA ";
char dos_attr_val_desc[7][16] = {"Normal",          "Read Only", "Hidden",   "System",
                                 "Sub Directories", "Archive",   "All Files"};
// Seven groups of eight in the order of dos_attr_val_code, then one closing zero: 'S' is index 3,
// so its group starts at 24.
short dos_attr_val_hex[57] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // N
                              0x01, 0x03, 0x05, 0x07, 0x21, 0x23, 0x25, 0x27,  // R
                              0x02, 0x03, 0x06, 0x07, 0x22, 0x23, 0x26, 0x27,  // H
                              0x04, 0x05, 0x06, 0x07, 0x24, 0x25, 0x26, 0x27,  // S
                              0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,  // D
                              0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,  // A
                              0x00, 0x27, 0x08, 0x10, 0x20, 0x20, 0x20, 0x20,  // blank: all files
                              0x00};

char alpha_lower[27] = "abcdefghijklmnopqrstuvwxyz";
char alpha_upper[27] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
char conv_char;
// Character codes in step with alpha_upper and alpha_lower; the two cases differ by 32, as 65 and
// 97 do.
short dec_upper[26] = {65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77,
                       78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90};
short dec_lower[26] = {97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
                       110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122};
char dos_char[9] = ":\\=;>*.?";

// The four tables line up by index: slot 2 holds 6, 68, 73 and '2'.
short frow[10] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
short fcol[10] = {68, 68, 68, 68, 68, 68, 68, 68, 68, 68};
short fend[10] = {75, 76, 73, 74, 77, 77, 74, 75, 75, 73};
short fcd[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

// The program-wide variables that the programs and their library share.
// Each program defines them once (KVMENU in main/state.cpp). "int" of the
// original 16-bit machine is short here, "long" is std::int32_t.
#pragma once

#include <cstdint>

// --- Function code ---------------------------------------------------------
extern char dos_func_code[2];      // the code being worked on, "0".."9"
extern char dos_func_code_sav[4];  // dos_func_code while it is temporarily "9"
extern char dos_func_save[2];      // the code accepted last

// --- Field values (blank-padded while edited and shown) --------------------
extern char dr_spec[4];         // from drive "A:"
extern char search_dir[52];     // from directory, 50 used
extern char searchfile[52];     // from file name, 50 used
extern short sub_switch;        // 1: sub-directories included
extern char to_dr_spec[4];      // to drive
extern char to_search_dir[51];  // to directory, 50 used
extern char to_searchfile[51];  // to file name, 50 used

// --- Paths and work strings --------------------------------------------------
extern char dir_path[52];
extern char work_str[130];  // 128 used
extern char path_hold[52];  // shown after "Current Directory:"
extern char new_str[52];    // the line editor's work buffer ("new" is a C++ keyword)
extern char dr_wrk[4];      // drive part of a picked directory
extern char inkey[52];      // 50-character scratch field of sizes and numbers
extern char file_err[71];   // message of the last failed file operation
extern char done_mes[41];   // what the last Copy or Erase did, for the function prompt
extern char vline[130];     // line of blanks whose length gives a cleared area

// --- Command words of the builders ------------------------------------------
extern const char bckup[11];   // "BACKUP.COM"
extern const char restre[12];  // "RESTORE.COM"
extern const char dskcpy[13];  // "DISKCOPY.COM"
extern const char erase[6];    // "ERASE"
extern const char tree[5];     // "TREE"
extern short line_over;        // width a builder's line would have run past, else 0

// --- Drives and directories ------------------------------------------------
extern short old_drive;   // home drive, 1 = A
extern char cur_dir[52];  // home directory with its drive, "C:\WORK"
extern char dos_dir[52];  // DOS directory taken from COMSPEC
extern short cur_drv_no;  // drive whose tree is in filepath
extern short drive_no;    // drive of the last drive field
extern short from_drive;
extern short fr_drive;
extern short t_drive;
extern unsigned new_drive;          // current drive as DOS reports it after a selection
extern unsigned number_of_drives;   // logical drive count of every drive selection
extern char drive_letters[26];      // no NUL: drive n is drive_letters[n - 1]; in func/paths
extern std::uint32_t cluster_size;  // bytes per cluster

// --- Colours (palette indexes) ---------------------------------------------
extern short tclr;
extern short htclr;
extern short bclr;
extern short hwin;
extern short alt_tclr;
extern short border_clr;
extern std::int32_t nc[16];  // palette colours from the configuration file

// --- Screen ----------------------------------------------------------------
extern short page;
extern short lchr;     // largest index writString writes
extern short lchr_sv;  // standard value of lchr
extern short blkchr;   // fill character of the list screens
extern short newcursor;
extern short oldcursor;
extern short r_p;  // pixels per text row
extern short c_p;  // pixels per text column
extern short o_width;
extern float r_factor;
extern float c_p_factor;
extern float r_p_factor;
extern short x1_xy;  // pixel rectangle of the last CalcXY
extern short y1_xy;
extern short x2_xy;
extern short y2_xy;

// --- Mouse -----------------------------------------------------------------
extern char mosyn[2];  // "Y" when a driver answered at start
extern short mos_sup;  // 'Y' when mouse support is on
extern short no_boot;  // 1: the estimator does not examine the drive; KVMENU keeps 0
extern short m1;       // AX: function in, status out
extern short m2;       // BX: buttons, bit 0 left, bit 1 right
extern short m3;       // CX: pointer x in pixels
extern short m4;       // DX: pointer y in pixels

// --- Input results -----------------------------------------------------------
extern short ilen;  // 0 after ESC, else the answer's length
extern short ch;    // the key that ended the entry
extern short l;     // 1 when the accepted field was blank
extern short k;
extern short pgdn;
extern short comp_result;     // StrComp: 0 equal, 1 different
extern short comp_HL_result;  // StrCompHL: -1, 0, 1

// --- Mode switches and counters --------------------------------------------
extern short dir_switch;
extern short type_switch;
extern short dir_change;  // 1: the directory tree must be scanned again
extern short status;
extern short show_num_save;
extern short env_page_num;
extern short rw;
extern short cl;
extern short env_page;
extern short env_down;
extern std::uint32_t from_copy_bytes;
extern std::uint32_t to_copy_bytes;
extern std::uint32_t bytes_to_copy;
extern std::uint32_t bytes_copy_save;
extern std::uint32_t dir_bytes;
extern std::uint32_t file_size;  // size of the file being handled
extern std::uint32_t act_bytes;  // file_size rounded up to whole clusters
extern short dos_ret;            // DosHexCheck: 0 accepted, 1 rejected

// --- File list ---------------------------------------------------------------
extern char showarr[300][51];
extern char showsize[300][9];
extern short show_num;  // last index in use, -1 when empty
// The exact byte size behind each size text (which shows large ones in K or
// M); at 299 the total of the files beyond the list.
extern std::uint64_t showbytes[300];
// The last characters of a long entry that its selection mark covers.
extern char showtail[300][5];
// 1: the last search found more files than the list holds.
extern short list_cut;

// --- File create and resize ------------------------------------------------
extern short fh;  // handles of the file being created or resized
extern short fh1;

// --- Directory tree list -----------------------------------------------------
extern char filepath[192][51];  // full paths, unused entries hold 50 '{'
extern char dir[75][51];        // the level being scanned
extern char dir_sub[75][51];    // sub-directories found on it
extern char drv_path[7];        // the drive's root pattern, "C:\*.*"
extern char dta_path[55];       // find-first pattern of the directory being scanned
extern short tree_cut;          // 1: the last scan could list only part of the drive's tree

// --- Attribute classes -------------------------------------------------------
extern char dos_attr_type[2];  // code letter of the class in force
extern short dos_pos;
extern short dos_start;
extern short dos_end;
extern char dos_attr_val_code[8];  // "NRHSDA " and NUL
extern char dos_attr_val_desc[7][16];
extern short dos_attr_val_hex[57];

// --- Character tables --------------------------------------------------------
extern char alpha_lower[27];
extern char alpha_upper[27];
extern char conv_char;
extern short dec_upper[26];
extern short dec_lower[26];
extern char dos_char[9];  // ":\=;>*.?"

// --- Function-menu hit table ---------------------------------------------------
extern short frow[10];
extern short fcol[10];
extern short fend[10];
extern short fcd[10];

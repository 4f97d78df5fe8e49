// The directory tree list of one drive: the breadth-first scan, the
// environment of the home drive, and paging and picking in the list box.
#pragma once

// The scan. Drives count from 1 = A.
void Reset_Drive(short drive);
void SetDosPath(const char* root_pattern);
void SetDTA(short index);  // 99: the root
void GetDTA(short k, short l, short m);
void AddSlash(char* entry, short size);
void UnSlash(char* entry, short size);
int SortRet(const void* a, const void* b);  // qsort order of two tree entries
void ResetEnv(short drive_index, short row);
// Tells on the row that the list holds only part of the drive's tree.
void TreeCutMes(short row);

// The environment of the home drive and the attribute class in force.
void SetDosEnv();
void DosAttrCheck(short* pos, short* start, short* end);

// The list box (rows 17 to 27): paging, letter jump, highlight, picker.
// A second column of 0 means one column.
void EnvPage(short first_row, short last_row, short col, short second_col, short width);
void EnvPrint(short first_row, short last_row, short col, short second_col, short width,
              short index);
void EnvPrt(const char* entry, short row, short col, short width);
// second_col 99: one column and no highlight box.
void AlphaPosition(short key, short first_row, short last_row, short col, short second_col,
                   short width);
void ShowItem(short row, short col, const char* entry, short colour);
// direction: 2 up, 3 down, 4 and 5 sideways.
void ItemRowCol(short* row, short* col, short direction, short first_row, short last_row,
                short col1, short second_col, short width);
void EnvShowBuild();
// The length of an entry's text within width, without trailing blanks:
// 0 for a blank or empty entry.
short EntryTextLen(const char* entry, short width);
// ilen 1 after a pick, 0 after a cancel; page_num is not used.
void ShowItemSelect(short first_row, short last_row, short col, short second_col, short width,
                    short* page_num, short* row, short* column);

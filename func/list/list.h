// The file list: the file search, the directory listing and the copy
// selection. All three work on showarr, showsize and show_num.
#pragma once

#include <cstdint>

// The file search.
void FuncFile(const char* name);
// last_index: the last tree entry examined when one_dir is 0 (190 examines
// the whole list); count is always &show_num.
void FileFind(const char* pattern, char* path, short one_dir, short row, short col,
              short last_index, short* count);
void EnvArray(const char* directory, const char* name, short width, short* count);
void ArrInsert(char* entry, short width, short* count);
void FileShow(short index);
std::uint32_t FileAccumSize(std::uint32_t* total);
void DosHexCheck(short* result, unsigned char attribute);
// The 8-character size text of a byte count; 100,000,000 bytes and more in K
// (or M), rounded up.
void SizeText(char* text, std::uint64_t bytes);
// The byte count a size text shows (K and M as 1024 and 1048576 bytes).
std::uint64_t SizeValue(const char* text);
// Adds to a 32-bit byte total, which stops at its largest value.
void AddBytes(std::uint32_t* total, std::uint64_t bytes);

// The last index of the file list that is in use, within its array.
short ListLast();
// Keeps only the files the list names: the overflow slot and the count of
// the files beyond it go, and the totals are those of the listed files.
void ListCutToListed();
// Tells on the row that the list holds only part of the files found.
void ListCutMes(short row);
// A count as text of width 3; one that does not fit shows as 999.
void CountText(short count, char* text);

// The directory listing.
void ShowDir();
void FilePage(short first_row, short last_row, short col, short second_col, short width);
void FilePrint(short first_row, short last_row, short col, short second_col, short width,
               short index);

// The copy selection.
void ShowCopySelect(short first_row, short last_row, short col, short second_col, short width,
                    short* page_num, short* row, short* column);
void CopyDeMark();
void FileActSize(const char* size_text, std::uint32_t* total);
// The room FileActSize gives a file of that many bytes.
std::uint32_t ActSize(std::uint64_t bytes);
// The selection mark " ***" behind an entry's text: whether it is there, put
// it there, and take it away again followed by blanks that erase it on screen.
bool EntryMarked(short index);
void EntryMark(short index);
void EntryUnmark(short index, short blanks);

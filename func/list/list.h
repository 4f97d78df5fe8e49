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

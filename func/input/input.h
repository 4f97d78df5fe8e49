// The one-line field editor and mouse picking of the function code.
// Results are left in program state: ilen, ch, l, dos_func_code.
#pragma once

void StrAll(char* work, char* field, short mode, short width, short row, short col, short first,
            short last, short copy_pos, short field_colour, short cursor_colour);
void FindLength(const char* s, short* last, short width);

void MosFuncInput();
void MosDesFind(short y, short x);

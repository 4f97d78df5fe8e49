// Name collation: the order in which the file list keeps full paths.
// The character tables (dec_upper, dec_lower, dos_char) are program state.
#pragma once

// Compares positions first_a..last_a of a with b from first_b on;
// comp_HL_result: -1 a sorts first, 0 equal, 1 a sorts after.
void StrCompHL(const char* a, const char* b, short first_a, short last_a, short first_b);
// The letter's character code, 0 for anything that is not A-Z or a-z.
short CharDec(char c, short* value);
// The character's index in dos_char, -1 when it is none of them.
short DosChk(char c, short* index);

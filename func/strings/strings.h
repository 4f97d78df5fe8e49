// Fixed-width string fields: positions count from 1, a field of width N
// takes N + 1 bytes. Results not returned through an out-parameter are
// left in program state (comp_result).
#pragma once

void StrBlank(char* s, short p, short n);
void StrBlankCheck(const char* s, short n, short* result);
void StrCopy(char* dest, const char* src, short f, short t, short d);
void StrTerm(char* s, short n, short* last);
void UnTerm(char* s, short n);
void ToUpCase(char* s, char c, short mode);
void StrComp(const char* s, const char* r, short f, short t, short g, short case_flag);
void BumpChar(char* s, short w, char fill);
void DecStr(short value, char* dest, short w, char fill);

// Video set-up, text output at text positions (row and column from 1),
// cleared areas, boxed prompts, the main screen and the mouse driver.
#pragma once

// Video mode and screen factors.
short GetVideoMode();
short SetBestColorGraphicsMode();
void SetFactors();
short getMode(short* cols);
short getPage();

// Text output and screen areas.
void gotoxy(short col, short row, short page);
void getxy(short* col, short* row, short page);
void writChar(char c, short colour, short page);
void writString(const char* s, short colour, short page);
void WrtStrVarLen(const char* s, short colour, short page, short n);
void String_Show(const char* s, short n, short row, short col, short colour, short page);
void Str_Blank_Show(char* s, short capacity, short n, short row, short col, short colour,
                    short page);
void CurDirPrint(const char* path, short row, short col);
void SetArea(short x1, short y1, short x2, short y2, short colour);
void CalcXY(short row, short col, const char* s);
void ClrArea(short row, short col, short colour, short len);
void InpMes(short row, short col, const char* message);

// The main screen.
void Set_Help_Screen();

// Mouse driver (interrupt 33h); the wrappers do nothing unless the mouse is in use.
void mouse(short* ax, short* bx, short* cx, short* dx);
bool MouseInUse();  // mosyn Y or y and mos_sup Y
void MouseInit();
void MouseCursorOn();
void MouseCursorOff();
void MouseGetStatus();
// Presses of either button since the driver was last asked (function 5).
short MousePresses();
void MouseSetPos(short row, short col);

// The drive, directory and file-name fields of the main screen. Results are
// left in program state: ilen (0 after ESC), l (1 for an empty answer), ch,
// drive_no, dir_switch, work_str, path_hold, dir_change, cluster_size.
#pragma once

// A drive letter; checks that DOS has the drive and that a diskette answers.
void InpDrive(char* field, short msg_row, short msg_col, short msg_width, short prompt_col,
              short row, short col, const char* prompt);
// cluster_size of the drive (1 = A); unchanged when DOS cannot report on it.
void DriveSet(short drive);
// The diskette check of the drive in drive_no; 0 when the user abandoned.
short DisketteCheck(const char* field);
// One verify of the BIOS diskette drive (0 = A) and a reset; 1 when it answered.
short DisketteTry(short bios_drive);
// "Mount Diskette In Drive" and a wait; 0 for ESC or both buttons.
short DisketteMount(const char* field);

// A directory on the drive of the last drive field, offering to create it;
// result receives the outcome of the last change or creation (0 or -1).
void InpDir(char* field, short msg_row, short msg_col, short msg_width, short prompt_col, short row,
            short col, const char* prompt, short* result);
// The create question for the directory work_str: 1 made and current,
// 0 could not be made (reported), -1 refused. asked counts its showings.
short DirCreateAsk(short msg_row, short msg_col, short msg_width, short prompt_col, short* result,
                   short* asked);
// A file name, wild cards allowed.
void InpFile(char* field, short msg_row, short msg_col, short msg_width, short prompt_col,
             short row, short col, const char* prompt);

// Terminates a 50-character name field; the length of its first display.
short NameFieldTerm(char* field);
// Draws and edits the 30 shown positions of a 50-character name field.
void NameFieldEdit(char* field, short row, short col, short shown);
// Waits for a key or a mouse button: -1 for a button (m2 holds it), else the
// key's first code (0 for an extended key); code receives the key's code or scan code.
short KeyOrButton(short* code);

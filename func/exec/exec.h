// Carrying out a filled-in function: the command line builders, which compose
// work_str from the field values, and the runner that confirms and runs it.
#pragma once

// Terminates the fields, builds the line, starts the estimator for a diskette
// target, confirms and runs. *status: 0 when nothing ran (cancelled,
// abandoned, refused) or after a resize, 1 otherwise.
void StrExec(short* status);

// The steps of StrExec. TallyStart: the estimator's answer, 0 to abandon,
// 1 to go on, -1 when it could not be started (reported). ExecConfirm: 1 to
// go on, 0 cancelled. LineRefuse: the message for a line that did not fit.
// DosRun: the line through the command interpreter in text mode.
short TallyStart();
short ExecConfirm();
void LineRefuse();
void DosRun();

// Each composes work_str from the terminated fields and sets the current
// drive and directory its command needs.
void BackBuild();
void RestBuild();
void CopyBuild();  // Copy and Xcopy; leaves the to path in dir_path
void DiskCopyBuild();
void EraseBuild();
void TreeBuild();
void FileCreatePath();

// Pieces of a line held in a field of the given width; a piece that would run
// past the width is not written and line_over receives the width.
void LineStart(char* line, short width);
void LineAdd(char* line, short width, const char* text);
// A command word without its extension, and the blank after it.
void LineWord(char* line, short width, const char* name);
// A file name, after a backslash unless the line ends in one; nothing for "".
void LinePart(char* line, short width, const char* name);
// A drive's directory and file as the fields give them: drive\dir, then the file.
void LinePath(char* line, short width, const char* drive_spec, const char* dir, const char* name);
// Makes dos_dir current on its drive, and that drive current when select is 1;
// the drive number, 0 when dos_dir names none.
short DosDirCurrent(short select);
// "3 Of 40 Files Marked": the files of the list a Copy or Erase acts on, of
// those found; text holds at least 32 characters.
void MarkedText(char* text);

// Composing and taking apart DOS paths; moving between drives and directories.
// Drives count from 1 = A.
#pragma once

// Appends a backslash (unless path is empty) and name's text; ilen = length - 1.
void PathBuild(char* path, const char* name);
// Splits full at its last backslash; both outputs empty when it has none.
void PathFile(const char* full, char* dir, char* name);
// Makes drive current and dir its current directory; the change is not checked.
void ChangeDrive(short drive, const char* dir);
// As ChangeDrive, then path receives the drive's current directory as DOS
// reports it (at most 50 bytes) and is shown after "Current Directory:".
void Change_Dir_Path(short drive, char* path);
// Splits a directory entry such as C:\DOS into C: and DOS; blank outputs when
// the entry has no drive.
void DriveDir(const char* entry, char* drive, char* dir, short width);

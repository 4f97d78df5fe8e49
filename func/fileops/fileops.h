// The file operations that do their own work on the user's files: the copy
// engine, the copy of the file list over as many diskettes as it needs,
// removal of the listed files, and Create and Resize of one named file.
// Drives count from 1 = A. Failures of the copy engine come back through
// *status (0 success, -1 failure) with the message in file_err.
#pragma once

#include <cstdint>

// Copies source to target (full paths in 50-character fields, terminated in
// place), making the target directory one level deep and replacing an
// existing target whatever its attributes. The source keeps its attribute.
void DupFile(char* source, char* target, short from_drive, short to_drive, short* status);
// Stores message at the front of file_err; what stood behind it stays.
void DupFileError(const char* message);

// Copies every entry of the file list to dir_path on t_drive, a diskette at
// a time, asking for the next one while any entry is left that fits.
void CopyMultTarget();
// *total: the room of every showsize entry on drive, each size rounded up
// to whole clusters; also written at row 29, column 66.
void CopySizeRebuild(short drive, std::uint32_t* total);

// Removes the files of the file list in list order; the list shrinks.
void RemoveFile();

// done_mes: the label and the count of files a Copy or Erase dealt with
// ("Files Copied: 3"), told at the next function prompt.
void DoneCount(const char* label, short count);

// Creates work_str empty, asking before it empties an existing file.
void FileCreate();
// Shows the size of the from file, asks for a new one and sets it.
void FileResize();

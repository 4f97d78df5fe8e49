// What BACKUP and RESTORE share: their exit statuses, the command line, the
// prompts and the diskette checks, and whole-file reads and writes.
#pragma once

#include <string>
#include <vector>

namespace backup_media {

constexpr int kDone = 0;
constexpr int kNoFiles = 1;
constexpr int kEndedByUser = 3;
constexpr int kError = 4;

// Every file a find should see, whatever its attributes.
constexpr unsigned kFileAttributes = 0x27;
constexpr unsigned kChunk = 16384;  // bytes read or written at a time

// Where a set lives: the root of a diskette, the BACKUP directory of a hard disk.
const char* SetDirectory(int drive);

// The words of a command line: blanks separate them and each switch is a
// word of its own, glued on or not (A:/S is A: and /S).
std::vector<std::string> SplitWords(const char* args);

// A drive letter and colon at the start of text: its number (1 = A), else 0.
int DriveOf(const std::string& text);
// The drive of a parameter that names a drive alone, "A:" or "A:\"; else 0.
int SetDrive(const std::string& text);

// Writes DOS's message; gives kError to end with.
int Fail(const char* message);

// Waits for a key after "Strike any key when ready . . ."; 0 when the user
// ended the command with Ctrl-C.
int StrikeAnyKey();

// Checks that a diskette drive has a diskette, asking as DOS did when it has
// none. Returns kDone when it is ready, otherwise the status to end with.
int DriveReady(int drive);

int ReadWholeFile(const char* path, std::vector<unsigned char>& bytes);
int WriteWholeFile(const char* path, const std::vector<unsigned char>& bytes);

// The path of the control or data file of a diskette: A:\CONTROL.001.
std::string SetFileName(int drive, const char* root, const char* kind, int diskette);

// A path as the commands take it, X:\DIR\PATTERN, made whole: the drive (the
// current one when none is named), the directory below the root without
// leading backslash (WORK\LETTERS, empty for the root; from the drive's
// current directory when the path does not start at the root) and the
// pattern (*.* when the path names a directory).
struct PathParts {
  int drive = 0;
  std::string directory;
  std::string pattern;
};
// False when the drive does not exist or the path leads above the root.
bool SplitPath(const std::string& text, PathParts& parts);

// X:\DIR\NAME; X:\NAME in the root.
std::string FullName(int drive, const std::string& directory, const std::string& name);
// \DIR\NAME, as the names are listed.
std::string ShownName(const std::string& directory, const std::string& name);

int SameText(const std::string& a, const std::string& b);

// What a switch such as /D:3-14-91 gives after its colon; false when the
// word is not that switch with a colon.
bool SwitchValue(const std::string& word, char letter, std::string& value);
// A date of a switch, mm-dd-yy or mm-dd-yyyy (yy from 80 is 19yy, below it
// 20yy), in DOS's packed form; false when it is no date from 1980 to 2107.
bool ParseDate(const std::string& text, unsigned& date);
// A time of a switch, hh:mm or hh:mm:ss, in DOS's packed form.
bool ParseTime(const std::string& text, unsigned& time);

}  // namespace backup_media

// What the commands share: their parameters and switches, DOS paths and
// names, questions at the keyboard, and the copy of one file.
#pragma once

constexpr int kMaxPath = 80;  // "C:\DIR\SUB\NAME.EXT", as DOS allowed it
constexpr int kMaxParams = 4;

// --- Parameters and switches -----------------------------------------------

struct CommandArgs {
  int count;  // parameters found
  char param[kMaxParams][kMaxPath + 1];
  char switches[16];  // the letters given, upper case
};

// Splits a command's parameters (separated by blanks, tabs, commas,
// semicolons or equal signs) from its switches ("/S", glued on or not). On a
// switch not among allowed, more than max_params parameters or one too long,
// or then fewer than min_params, writes DOS's message and returns 0.
int ParseArgs(const char* args, const char* allowed, int min_params, int max_params,
              CommandArgs* out);
int HasSwitch(const CommandArgs* args, char letter);

// --- Drives, paths and names -----------------------------------------------

// The drive a parameter names ("A:..." is 1), or the current drive.
int DriveOf(const char* path);
int DriveExists(int drive);

// The full upper-case path "C:\DIR\NAME" of a parameter, "." and ".." taken
// out (".." at the root stays there); "C:\" for a root. 0 when it has no
// room or the drive has no current directory.
int FullPath(const char* path, char* full);

// Splits a full path into its directory ("C:\DIR", "C:\" for the root) and
// its last name (empty for a root).
void SplitPath(const char* full, char* directory, char* name);
// The directory a path parameter searches and the name or pattern it seeks
// there: a directory stands for all its files ("*.*"). 0 after "Invalid path"
// when the path has no full form.
int SearchParts(const char* path, char* directory, char* name);
// directory + "\" + name, without a second backslash after a root, into a
// buffer of kJoinSize.
constexpr int kJoinSize = 2 * kMaxPath + 2;
void JoinPath(const char* directory, const char* name, char* out);

int HasWildcards(const char* text);
int IsDirectory(const char* path);
int IsFile(const char* path);
// Makes a full path's directory and those above it that are missing; 0 when
// one cannot be made.
int MakeDirectories(const char* full);

// DOS's matching of an 8.3 name against a pattern with "*" and "?".
int MatchName(const char* pattern, const char* name);
// The name a pattern makes of a name: "*.BAK" makes A.TXT into A.BAK.
void ApplyPattern(const char* pattern, const char* name, char* out);
// A name or pattern longer than 8.3 in the form DOS kept: each part cut to
// its width ("VERYLONGNAME.TEXT" is VERYLONG.TEX); shorter ones unchanged.
// out holds 13 characters.
void DosName(const char* text, char* out);
// "*.*" or "????????.???": every name.
int MatchesEverything(const char* pattern);

// The label of a drive as one name of up to 11 characters; 0 when it has none.
int VolumeLabel(int drive, char* label);
// " Volume in drive C is LABEL" or " Volume in drive C has no label".
void ShowVolume(int drive);

// A name DOS would not take: a character it refuses, a second dot.
int IsBadName(const char* name);

// --- The keyboard and Ctrl-C -------------------------------------------------

// Reads one key; an extended key is read whole and gives 0. A Ctrl-C noted
// while a question was shown, or the end of input redirected from a file,
// reads as Ctrl-C (3), as a Ctrl-C typed does.
int ReadKey();
// Reads one key, an extended key as 0 with its scan code in scan.
int ReadFullKey(int* scan);
// Ctrl-C arrived while the command worked (the machine looks for it when
// the command writes to the screen, as DOS did): shows "^C" and gives 1, so
// the command stops where it is. Each Ctrl-C stops once.
int Stopped();
// The handler that notes a Ctrl-C from the keyboard for Stopped and ReadKey.
void NoteBreak(int signal);
// The keys of the commands come from this open file (-1: the keyboard
// again), as COMMAND.COM's "<" gave them.
void ReadKeysFrom(int handle);
// Writes the question, waits for one of the letters (either case), echoes it
// and ends the line; returns the letter in upper case.
int AskLetter(const char* question, const char* letters);
// Reads a typed line with echo up to Enter; its first character other than
// a blank, in upper case (0 for none or Ctrl-C).
int ReadAnswer();
// "Press any key to continue . . ." and a key.
void PressAnyKey();

// A: or B: when the machine has that drive.
int IsDisketteDrive(int drive);
// When the drive is not ready (a diskette drive holding no diskette, a drive
// another machine holds), DOS's "Not ready" question until a retry finds it
// ready ('R') or the user gives up ('A', 'F', or 0 for Ctrl-C); else 'R'.
int NotReadyAnswer(int drive, const char* doing);
// NotReadyAnswer as 1 for ready, 0 for given up.
int DriveReady(int drive, const char* doing);
// The drive of a path parameter once it exists and is ready for reading or
// writing (doing); 0 after DOS's message, or when the user gives up.
int ReadyDrive(const char* path, const char* doing);
// Both drives of a copy: each exists, then the source is ready for reading
// and the target for writing. 0 as ReadyDrive.
int ReadyDrives(const char* source, const char* target);

// After a DOS call on path failed: when the failure was the disk's (a
// damaged or write-protected diskette), DOS's critical-error message ("General
// failure reading drive A") and its question. 'R' to try again, 'A' or 'F' to
// give up, 0 for Ctrl-C; -1 when the failure was no disk error.
int DiskErrorAnswer(const char* path, const char* doing);

// --- Copying one file --------------------------------------------------------

enum CopyResult {
  kCopyDone = 0,
  kCopyNoRoom,       // not enough room: nothing written, an old target kept
  kCopyOpenError,    // the source could not be read
  kCopyCreateError,  // the target could not be made (read-only, full root, bad path)
  kCopyWriteError,
  kCopyVerifyError,
  kCopyReadError,  // the source's disk failed: reported for the source
};

// Whether size bytes fit on the target's drive, counting the room an
// existing target frees when it is replaced.
int TargetHasRoom(const char* target, unsigned long size);
// A command starting to copy: the room of its target is asked of the drive
// afresh, whatever an earlier command counted.
void CountRoomAfresh();

// Copies source to target with its time stamp, the target getting the archive
// bit; with verify the target is read back and compared. A failed copy leaves
// no partial target behind.
int CopyOneFile(const char* source, const char* target, int verify);
// With text set, as COPY /A: the source's bytes up to its first Ctrl-Z, and
// one Ctrl-Z after them on the target.
int CopyOneFileAs(const char* source, const char* target, int verify, int text);
// DOS's message for a failed copy.
const char* CopyMessage(int result);
// The message for a failed copy, naming the source when it was the source's
// disk that failed, else the target.
void ReportCopyFailure(int result, const char* source, const char* target);

// The command interpreter: one table of commands, one source file each.
#pragma once

// A command the interpreter knows. External ones were program files on DOS,
// so a path or a .COM/.EXE extension may come before or after the name.
struct CommandEntry {
  const char* name;
  int external;
  int (*run)(const char* args);  // args: the rest of the line after the name
};

extern const CommandEntry command_table[];
extern const int command_count;

// Set by EXIT: the interactive session ends after this line.
extern int exit_requested;

// The longest line kvcommand /C takes.
constexpr int kMaxRunLine = 1024;

// Runs one command line, with its redirections ("<", ">", ">>" and a DOS
// file); returns the command's exit status.
int RunLine(const char* line);

// Reads command lines from the keyboard at the prompt until EXIT.
void Interact();
// Runs the lines of a redirected standard input, each after the prompt as
// if typed, until their end or EXIT; the status of the last one.
int RunInputLines();

int CmdBackup(const char* args);
int CmdCd(const char* args);
int CmdCls(const char* args);
int CmdCopy(const char* args);
int CmdDel(const char* args);
int CmdDir(const char* args);
int CmdDiskcopy(const char* args);
int CmdExit(const char* args);
int CmdMd(const char* args);
int CmdRd(const char* args);
int CmdRen(const char* args);
int CmdRestore(const char* args);
int CmdTree(const char* args);
int CmdType(const char* args);
int CmdVer(const char* args);
int CmdVol(const char* args);
int CmdXcopy(const char* args);

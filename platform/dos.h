// The DOS C run-time, BIOS and driver services as the programs call them.
// Names, structures and return values follow the DOS compiler's run-time;
// everything lives in namespace dos so nothing shadows the host's libc.
#pragma once

#include <sys/stat.h>

#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

// The host's obsolete synonyms would rename the run-time's permission constants.
#undef S_IREAD
#undef S_IWRITE

namespace dos {

// --- Start-up --------------------------------------------------------------
// What the run-time's start-up code did before main: the machine takes its
// own options off the front of the command line (--window: show the screen
// in a window). Call first in main.
void startup(int* argc, char** argv);

// --- Registers and interrupts -------------------------------------------
struct WORDREGS {
  unsigned short ax, bx, cx, dx, si, di, cflag;
};
struct BYTEREGS {
  unsigned char al, ah, bl, bh, cl, ch, dl, dh;
};
union REGS {
  WORDREGS x;
  BYTEREGS h;
};

// Video (10h), disk (13h), DOS (21h, register-only functions) and mouse (33h).
int int86(int intno, union REGS* in, union REGS* out);
int intdos(union REGS* in, union REGS* out);

// --- Keyboard ------------------------------------------------------------
int kbhit();
int getch();

// --- Drives and directories ----------------------------------------------
void _dos_getdrive(unsigned* drive);
void _dos_setdrive(unsigned drive, unsigned* numdrives);
int _getdrive();
int _chdrive(int drive);
char* _getdcwd(int drive, char* buffer, int maxlen);
char* getcwd(char* buffer, int maxlen);
int chdir(const char* path);
int mkdir(const char* path);
int rmdir(const char* path);
// Renames or moves a file within its drive; 0, or -1 with errno (ENOENT,
// EACCES when the new name exists, EXDEV across drives).
int rename(const char* oldname, const char* newname);

struct diskfree_t {
  unsigned short total_clusters;
  unsigned short avail_clusters;
  unsigned short sectors_per_cluster;
  unsigned short bytes_per_sector;
};
unsigned _dos_getdiskfree(unsigned drive, struct diskfree_t* info);

// --- Finding files -------------------------------------------------------
#pragma pack(push, 1)
// The layout of a find result in the disk transfer area.
struct find_t {
  char reserved[21];
  char attrib;
  unsigned short wr_time;
  unsigned short wr_date;
  std::uint32_t size;
  char name[13];
};
#pragma pack(pop)
static_assert(sizeof(find_t) == 43);

constexpr unsigned _A_NORMAL = 0x00;
constexpr unsigned _A_RDONLY = 0x01;
constexpr unsigned _A_HIDDEN = 0x02;
constexpr unsigned _A_SYSTEM = 0x04;
constexpr unsigned _A_VOLID = 0x08;
constexpr unsigned _A_SUBDIR = 0x10;
constexpr unsigned _A_ARCH = 0x20;

// The high byte of attrib holds attributes every entry found must have, as
// the long-name find took them: _A_SUBDIR << 8 | _A_SUBDIR finds directories
// alone, and the files beside them are never read.
unsigned _dos_findfirst(const char* path, unsigned attrib, struct find_t* result);
unsigned _dos_findnext(struct find_t* result);

// The disk transfer area that find-first through intdos (4Eh/4Fh) fills and
// function 2Fh reports; the programs read it as a find_t.
struct find_t* _dos_getdta();

// --- File attributes -----------------------------------------------------
unsigned _dos_getfileattr(const char* path, unsigned* attrib);
unsigned _dos_setfileattr(const char* path, unsigned attrib);

// --- Handles ---------------------------------------------------------------
constexpr int O_RDONLY = 0x0000;
constexpr int O_WRONLY = 0x0001;
constexpr int O_RDWR = 0x0002;
constexpr int O_APPEND = 0x0008;
constexpr int O_CREAT = 0x0100;
constexpr int O_TRUNC = 0x0200;
constexpr int O_EXCL = 0x0400;
constexpr int O_TEXT = 0x4000;
constexpr int O_BINARY = 0x8000;
constexpr int S_IWRITE = 0000200;
constexpr int S_IREAD = 0000400;

unsigned _dos_open(const char* path, unsigned mode, int* handle);
unsigned _dos_creat(const char* path, unsigned attrib, int* handle);
unsigned _dos_creatnew(const char* path, unsigned attrib, int* handle);
unsigned _dos_read(int handle, void* buffer, unsigned count, unsigned* numread);
unsigned _dos_write(int handle, const void* buffer, unsigned count, unsigned* numwritten);
unsigned _dos_close(int handle);
int open(const char* path, int oflag, ...);
int close(int handle);
long filelength(int handle);
int chsize(int handle, long size);
int _setmode(int handle, int mode);
int remove(const char* path);

// The standard handles: 0 input, 1 output, 2 error (always the console).
// Reading handle 0 gives the host's standard input when it is no terminal
// and no key script types the keys; the keyboard is not read through it.
// isatty tells a device (the keyboard, the console) from such a stream or a file.
int isatty(int handle);
// Standard output redirected as COMMAND.COM did it: dup2(file, 1) sends
// what the program prints into the open file, in place of the screen;
// dup2(2, 1) gives it back to the console. Other pairs fail with EBADF.
int dup2(int handle1, int handle2);

// The date and time of an open file in DOS's packed form. A time set stays
// the file's time when it is closed, whatever is written after it.
unsigned _dos_getftime(int handle, unsigned* date, unsigned* time);
unsigned _dos_setftime(int handle, unsigned date, unsigned time);

// --- Time and status -----------------------------------------------------
using time_t = long;
struct stat_time {
  time_t tv_sec;
};
struct stat {
  unsigned short st_dev;
  unsigned short st_mode;
  long st_size;
#ifdef st_mtime
  // The host spells st_mtime as a macro over st_mtim.tv_sec; the same
  // spelling then reaches these members, whichever header came first.
  stat_time st_atim;
  stat_time st_mtim;
  stat_time st_ctim;
#else
  time_t st_atime;
  time_t st_mtime;
  time_t st_ctime;
#endif
};
int stat(const char* path, struct stat* buffer);
char* ctime(const time_t* timer);

// --- Environment and programs --------------------------------------------
constexpr int P_WAIT = 0;
char* getenv(const char* name);
int spawnl(int mode, const char* path, const char* arg0, ...);
int system(const char* command);
[[noreturn]] void exit(int status);

// --- Errors ----------------------------------------------------------------
// errno is the host's: the run-time's error numbers (ENOENT 2, EACCES 13,
// EMFILE 24, EEXIST 17, ENOSPC 28, ...) have the same values there.
extern int _doserrno;
char* strerror(int errnum);
void perror(const char* text);

// --- Console ---------------------------------------------------------------
// What the programs print goes to standard output: the screen through the
// BIOS, as on DOS, and also the host's standard output as text lines when
// that is no terminal; or the file dup2 sent it to.
[[gnu::format(printf, 1, 2)]] int printf(const char* format, ...);
[[gnu::format(printf, 1, 0)]] int vprintf(const char* format, va_list args);
int puts(const char* text);
int putch(int c);
int fflush(std::FILE* stream);
int flushall();

// --- Break ---------------------------------------------------------------
// Ctrl-C (and Ctrl-Break) from the keyboard ends the program with status
// 130, as DOS's default handler did. After signal(SIGINT, handler) it is a
// key (3) that getch reads, and when a program writes to the console with
// Ctrl-C next in the keyboard buffer, the key is taken and the handler
// called, as DOS checked for it on output; the program goes on. SIG_DFL puts
// the ending back; other signals give SIG_ERR.
using sighandler_t = void (*)(int);
sighandler_t signal(int sig, sighandler_t handler);

// --- Numbers to text -------------------------------------------------------
char* itoa(int value, char* buffer, int radix);
char* ltoa(long value, char* buffer, int radix);
char* ultoa(unsigned long value, char* buffer, int radix);

// --- BIOS disk service -----------------------------------------------------
struct diskinfo_t {
  unsigned short drive;
  unsigned short head;
  unsigned short track;
  unsigned short sector;
  unsigned short nsectors;
  void* buffer;
};
constexpr unsigned _DISK_RESET = 0;
constexpr unsigned _DISK_STATUS = 1;
constexpr unsigned _DISK_READ = 2;
constexpr unsigned _DISK_WRITE = 3;
constexpr unsigned _DISK_VERIFY = 4;
// A track: buffer holds cylinder, head, sector and size code (2: 512
// bytes) for each of its sectors, nsectors of them.
constexpr unsigned _DISK_FORMAT = 5;
// Status in the high byte, as the BIOS returned it in AH; a read or write
// gives the sectors done in the low byte. Read, write and format reach the
// sectors of a diskette image, formatted or not.
unsigned _bios_disk(unsigned service, struct diskinfo_t* info);

}  // namespace dos

/*
 * Asks the user things and finds out whether a drive can answer. The key readers all end in
 * ReadFullKey, which takes a noted Ctrl-C first, then the key file if one is set, then the
 * keyboard. The drive tests build on that: while a drive is not ready they put DOS's question
 * through AskLetter and test again. The break flag is shared by questions and working commands,
 * and whichever looks first clears it.
 */
#include <cctype>
#include <cstring>

#include "command/keys.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

using keys::kControlC;

int break_noted = 0;  // by the break handler, till a command or a question takes it
int key_file = -1;

// A key from the file "<" named: its bytes as typed, line feeds dropped
// (Enter is the CR before them); its end reads as Ctrl-C, since nobody is
// left to answer.
int FileKey() {
  for (;;) {
    unsigned char byte = 0;
    unsigned got = 0;
    if (dos::_dos_read(key_file, &byte, 1, &got) != 0 || got == 0) {
      return kControlC;
    }
    if (byte != keys::kLineFeed) {
      return byte;
    }
  }
}

constexpr unsigned kNotReady = 0x80;
constexpr unsigned kNoSuchDrive = 0x01;

// Asks the BIOS to verify one sector and returns the status from the high byte of its answer. The
// BIOS counts diskette drives from 0, DOS from 1, hence the drive less one.
unsigned VerifyStatus(int drive) {
  dos::diskinfo_t info{};
  info.drive = static_cast<unsigned short>(drive - 1);
  info.nsectors = 1;
  return dos::_bios_disk(dos::_DISK_VERIFY, &info) >> 8;
}

// A diskette drive by the BIOS's verify; any other drive by DOS's answer for
// its free space (a hard disk on an image another machine holds is not ready).
bool NotReady(int drive) {
  constexpr unsigned kDriveNotReady = 21;
  if (IsDisketteDrive(drive)) {
    return VerifyStatus(drive) == kNotReady;
  }
  dos::diskfree_t free{};
  return dos::_dos_getdiskfree(static_cast<unsigned>(drive), &free) == kDriveNotReady;
}

}  // namespace

void NoteBreak(int) { break_noted = 1; }

void ReadKeysFrom(int handle) { key_file = handle; }

int Stopped() {
  if (!break_noted) {
    return 0;
  }
  break_noted = 0;
  dos::printf("^C\n");
  return 1;
}

int ReadFullKey(int* scan) {
  *scan = 0;
  // Looked at before the file and the keyboard, so a question never waits for a key once Ctrl-C
  // has come; clearing the flag keeps the next question from ending too.
  if (break_noted) {
    // Ctrl-C came while the question was being shown.
    break_noted = 0;
    return kControlC;
  }
  if (key_file >= 0) {
    return FileKey();
  }
  int key = dos::getch();
  if (key == keys::kExtended) {
    *scan = dos::getch();
  }
  return key;
}

int ReadKey() {
  int scan = 0;
  return ReadFullKey(&scan);
}

int AskLetter(const char* question, const char* letters) {
  dos::printf("%s", question);
  for (;;) {
    int key = ReadKey();
    if (key == kControlC) {
      dos::printf("^C\n");
      return 0;
    }
    key = std::toupper(key);
    // strchr would find a zero, which an extended key gives, at the end of letters, so it is kept
    // out. With "ARF", 'r' returns 'R' and 'x' waits for another key.
    if (key != 0 && std::strchr(letters, key) != nullptr) {
      dos::printf("%c\n", key);
      return key;
    }
  }
}

void PressAnyKey() {
  dos::printf("Press any key to continue . . .");
  ReadKey();
  dos::printf("\n");
}

int IsDisketteDrive(int drive) {
  return drive >= 1 && drive <= 2 && DriveExists(drive) && VerifyStatus(drive) != kNoSuchDrive;
}

int NotReadyAnswer(int drive, const char* doing) {
  // An 'R' only leads to another test of the drive, so 'R' comes back just when the drive has
  // passed it.
  while (NotReady(drive)) {
    dos::printf("\nNot ready error %s drive %c\n", doing, 'A' + drive - 1);
    int answer = AskLetter("Abort, Retry, Fail?", "ARF");
    if (answer != 'R') {
      return answer;
    }
  }
  return 'R';
}

int DiskErrorAnswer(const char* path, const char* doing) {
  constexpr int kWriteProtect = 19;
  constexpr int kGeneralFailure = 31;
  // The error code is that of the last DOS call that failed, so this must be called before another
  // one can replace it.
  const char* what = dos::_doserrno == kWriteProtect     ? "Write protect error"
                     : dos::_doserrno == kGeneralFailure ? "General failure"
                                                         : nullptr;
  if (what == nullptr) {
    return -1;
  }
  dos::printf("\n%s %s drive %c\n", what, doing, 'A' + DriveOf(path) - 1);
  return AskLetter("Abort, Retry, Fail?", "ARF");
}

int DriveReady(int drive, const char* doing) { return NotReadyAnswer(drive, doing) == 'R'; }

int ReadyDrive(const char* path, const char* doing) {
  int drive = DriveOf(path);
  if (!DriveExists(drive)) {
    dos::printf("%s\n", messages::kInvalidDrive);
    return 0;
  }
  return DriveReady(drive, doing) ? drive : 0;
}

int ReadyDrives(const char* source, const char* target) {
  // Both drives must exist before either is asked about, so nobody is told to insert a diskette
  // for a copy that cannot start.
  if (!DriveExists(DriveOf(source)) || !DriveExists(DriveOf(target))) {
    dos::printf("%s\n", messages::kInvalidDrive);
    return 0;
  }
  return DriveReady(DriveOf(source), "reading") && DriveReady(DriveOf(target), "writing");
}

int ReadAnswer() {
  using keys::kBackspace;
  using keys::kEnter;
  constexpr int kMaxAnswer = 64;
  char typed[kMaxAnswer + 1];
  int length = 0;
  for (;;) {
    int key = ReadKey();
    if (key == kEnter) {
      break;
    }
    if (key == kControlC) {
      dos::printf("^C\n");
      return 0;
    }
    if (key == kBackspace) {
      if (length > 0) {
        length--;
        dos::printf("\b \b");
      }
    } else if (key >= ' ' && length < kMaxAnswer) {
      // Control keys and extended ones (0) do not get here, nor does anything past 64 characters;
      // what is dropped is not echoed, so the screen shows what is held.
      typed[length++] = static_cast<char>(key);
      dos::putch(key);
    }
  }
  dos::printf("\n");
  for (int i = 0; i < length; i++) {
    if (typed[i] != ' ') {
      return std::toupper(static_cast<unsigned char>(typed[i]));
    }
  }
  return 0;
}

#include "command/interpreter.h"
#include "platform/dos.h"

namespace {

constexpr int kMaxLine = 127;  // DOS's command line
constexpr int kMaxPrompt = 68;

constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kEscape = 27;
constexpr int kControlC = 3;

// Reads one line with echo as DOS's buffered keyboard input did.
void ReadLine(char* buffer) {
  int length = 0;
  for (;;) {
    int key = dos::getch();
    if (key == 0) {
      dos::getch();  // an extended key edits nothing here
      continue;
    }
    if (key == kEnter) {
      break;
    }
    if (key == kBackspace) {
      if (length > 0) {
        length--;
        dos::putch(kBackspace);
        dos::putch(' ');
        dos::putch(kBackspace);
      }
      continue;
    }
    if (key == kEscape) {
      // The line is dropped and typing goes on below it.
      dos::printf("\\\n");
      length = 0;
      continue;
    }
    if (key == kControlC) {
      dos::printf("^C\n");
      length = 0;
      break;
    }
    if (key >= ' ' && length < kMaxLine) {
      buffer[length++] = static_cast<char>(key);
      dos::putch(key);
    }
  }
  buffer[length] = '\0';
  dos::printf("\n");
}

// DOS left a blank line before the prompt, except on a freshly cleared screen.
void NewLineUnlessHome() {
  union dos::REGS regs;
  regs.h.ah = 0x0F;
  dos::int86(0x10, &regs, &regs);
  regs.h.ah = 0x03;
  dos::int86(0x10, &regs, &regs);
  if (regs.h.dh != 0 || regs.h.dl != 0) {
    dos::printf("\n");
  }
}

void ShowPrompt() {
  char directory[kMaxPrompt + 1];
  if (dos::getcwd(directory, kMaxPrompt) == nullptr) {
    directory[0] = '\0';
  }
  dos::printf("%s>", directory);
}

}  // namespace

void Interact() {
  char line[kMaxLine + 1];
  while (!exit_requested) {
    NewLineUnlessHome();
    ShowPrompt();
    ReadLine(line);
    RunLine(line);
  }
}

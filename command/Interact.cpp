#include <cstring>

#include "command/interpreter.h"
#include "command/keys.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

constexpr int kMaxLine = 127;  // DOS's command line
constexpr int kMaxPrompt = 68;
constexpr int kHistoryLines = 32;

// The lines typed this session, oldest first; the last one is also the
// template F1 and F3 take characters from.
char history[kHistoryLines][kMaxLine + 1];
int history_count = 0;

const char* Template() { return history_count > 0 ? history[history_count - 1] : ""; }

void Remember(const char* line) {
  if (line[0] == '\0' || std::strcmp(line, Template()) == 0) {
    return;
  }
  if (history_count == kHistoryLines) {
    std::memmove(history[0], history[1], sizeof history[0] * (kHistoryLines - 1));
    history_count--;
  }
  std::strcpy(history[history_count++], line);
}

void Echo(char* buffer, int* length, int key) {
  if (*length < kMaxLine) {
    buffer[(*length)++] = static_cast<char>(key);
    dos::putch(key);
  }
}

void RubOut(int* length) {
  (*length)--;
  dos::putch(keys::kBackspace);
  dos::putch(' ');
  dos::putch(keys::kBackspace);
}

// Puts a line typed before in place of what is typed so far.
void Recall(char* buffer, int* length, const char* line) {
  while (*length > 0) {
    RubOut(length);
  }
  for (const char* c = line; *c != '\0'; c++) {
    Echo(buffer, length, static_cast<unsigned char>(*c));
  }
}

// The extended keys of the prompt: F1 (and Right) take the template's next
// character, F3 the rest of it, as DOS's editing keys did; Up and Down step
// through the lines typed before.
void EditKey(int scan, char* buffer, int* length, int* recalled) {
  const char* pattern = Template();
  int pattern_length = static_cast<int>(std::strlen(pattern));
  switch (scan) {
    case keys::kF1:
    case keys::kRight:
      if (*length < pattern_length) {
        Echo(buffer, length, static_cast<unsigned char>(pattern[*length]));
      }
      break;
    case keys::kF3:
      while (*length < pattern_length) {
        Echo(buffer, length, static_cast<unsigned char>(pattern[*length]));
      }
      break;
    case keys::kUp:
      if (*recalled > 0) {
        Recall(buffer, length, history[--*recalled]);
      }
      break;
    case keys::kDown:
      if (*recalled < history_count - 1) {
        Recall(buffer, length, history[++*recalled]);
      } else if (*recalled < history_count) {
        *recalled = history_count;
        Recall(buffer, length, "");
      }
      break;
    default:
      break;  // other extended keys edit nothing here
  }
}

// Reads one line with echo as DOS's buffered keyboard input did; 0 when
// Ctrl-C cancelled it.
int ReadLine(char* buffer) {
  int length = 0;
  int recalled = history_count;
  for (;;) {
    int scan = 0;
    int key = ReadFullKey(&scan);
    if (key == keys::kExtended) {
      EditKey(scan, buffer, &length, &recalled);
    } else if (key == keys::kEnter) {
      break;
    } else if (key == keys::kBackspace) {
      if (length > 0) {
        RubOut(&length);
      }
    } else if (key == keys::kEscape) {
      // The line is dropped and typing goes on below it.
      dos::printf("\\\n");
      length = 0;
    } else if (key == keys::kControlC) {
      dos::printf("^C\n");
      return 0;
    } else if (key >= ' ') {
      Echo(buffer, &length, key);
    }
  }
  buffer[length] = '\0';
  dos::printf("\n");
  return 1;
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
  NewLineUnlessHome();
  char directory[kMaxPrompt + 1];
  if (dos::getcwd(directory, kMaxPrompt) == nullptr) {
    directory[0] = '\0';
  }
  dos::printf("%s>", directory);
}

enum InputLine { kNoMoreLines, kLineRead, kLineTooLong };

// The next line of a redirected standard input, its CR LF or LF taken off.
// One longer than DOS's is read to its end and not kept: cut short, it
// could run a different command.
InputLine ReadInputLine(char* line) {
  int length = 0;
  int too_long = 0;
  for (;;) {
    char byte = 0;
    unsigned got = 0;
    if (dos::_dos_read(0, &byte, 1, &got) != 0 || got == 0) {
      if (length == 0 && !too_long) {
        return kNoMoreLines;
      }
      break;
    }
    if (byte == '\n') {
      break;
    }
    if (byte == '\r') {
      continue;
    }
    if (length == kMaxLine) {
      too_long = 1;
    } else {
      line[length++] = byte;
    }
  }
  line[length] = '\0';
  return too_long ? kLineTooLong : kLineRead;
}

}  // namespace

void Interact() {
  char line[kMaxLine + 1];
  while (!exit_requested) {
    ShowPrompt();
    if (ReadLine(line)) {
      Remember(line);
      RunLine(line);
      // A Ctrl-C that came as the command ended stops nothing more.
      Stopped();
    }
  }
}

int RunInputLines() {
  char line[kMaxLine + 1];
  int status = 0;
  while (!exit_requested) {
    ShowPrompt();
    dos::fflush(stdout);
    InputLine read = ReadInputLine(line);
    if (read == kNoMoreLines) {
      dos::printf("\n");
      break;
    }
    dos::printf("%s\n", line);  // the line shows as if typed
    if (read == kLineTooLong) {
      dos::printf("Command line too long\n");
      status = 1;
    } else {
      status = RunLine(line);
    }
  }
  return status;
}

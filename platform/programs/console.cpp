#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/dos.h"
#include "platform/input/input_process.h"
#include "platform/programs/programs.h"

namespace kv {

namespace {

constexpr unsigned char kGraphicsMode = 18;
constexpr unsigned char kTextColour = 7;       // light grey, as DOS left the text modes
constexpr unsigned char kGraphicsColour = 15;  // white in the default palette

struct Teletype {
  unsigned char page;
  unsigned char colour;
};

Teletype currentTeletype() {
  dos::REGS regs{};
  regs.h.ah = 0x0F;  // read mode and active page
  dos::int86(0x10, &regs, &regs);
  return {regs.h.bh, regs.h.al == kGraphicsMode ? kGraphicsColour : kTextColour};
}

void teletype(const Teletype& target, char c) {
  dos::REGS regs{};
  regs.h.ah = 0x0E;
  regs.h.al = static_cast<unsigned char>(c);
  regs.h.bh = target.page;
  regs.h.bl = target.colour;
  dos::int86(0x10, &regs, &regs);
}

// Writes text to the screen through the BIOS teletype; with newlines set,
// each "\n" becomes CR and LF as DOS's console streams did.
void consoleWrite(const char* text, std::size_t length, bool newlines) {
  // DOS looked for Ctrl-C on console output, so a program that only writes
  // can still be broken.
  checkForBreak();
  // One piece of output stays together when several programs share the screen.
  Machine::Lock lock(Machine::instance());
  Teletype target = currentTeletype();
  for (std::size_t i = 0; i < length; ++i) {
    if (newlines && text[i] == '\n') {
      teletype(target, '\r');
    }
    teletype(target, text[i]);
  }
}

}  // namespace

}  // namespace kv

namespace dos {

int vprintf(const char* format, va_list args) {
  if (format == nullptr) {
    errno = EINVAL;
    return -1;
  }
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) {
    return length;
  }
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  kv::consoleWrite(text.data(), static_cast<std::size_t>(length), true);
  return length;
}

int printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = vprintf(format, args);
  va_end(args);
  return length;
}

int puts(const char* text) {
  if (text == nullptr) {
    errno = EINVAL;
    return EOF;
  }
  std::string line = std::string(text) + "\n";
  kv::consoleWrite(line.data(), line.size(), true);
  return 0;
}

int putch(int c) {
  // The console call: no newline translation.
  char character = static_cast<char>(c);
  kv::consoleWrite(&character, 1, false);
  return c & 0xFF;
}

void perror(const char* text) {
  int error = errno;
  // The error output was the screen too.
  std::string line;
  if (text != nullptr && *text != '\0') {
    line = std::string(text) + ": ";
  }
  line += strerror(error);
  line += "\n";
  kv::consoleWrite(line.data(), line.size(), true);
}

int fflush(std::FILE* stream) {
  // The console is unbuffered and the keyboard buffer is the BIOS's, not a
  // stream's: flushing standard input discards nothing.
  if (stream == stdin) {
    return 0;
  }
  return std::fflush(stream);
}

int flushall() {
  std::fflush(nullptr);
  return 3;  // standard input, output and error
}

}  // namespace dos

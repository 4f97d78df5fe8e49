#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/cp437.h"
#include "platform/core/machine.h"
#include "platform/dos.h"
#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/file_service.h"
#include "platform/dosfs/standard_input.h"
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

constexpr char kBell = 7;
constexpr char kBackspace = 8;

// What the teletype shows, kept as plain lines for a host standard output
// that is no terminal: characters in UTF-8, the cursor moves of CR and
// backspace applied within the line, the bell dropped.
class TextLines {
 public:
  void put(char c) {
    if (c == '\n') {
      write();
      std::fputc('\n', stdout);
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == kBackspace) {
      column_ = column_ > 0 ? column_ - 1 : 0;
    } else if (c != kBell) {
      if (column_ == cells_.size()) {
        cells_.push_back(U' ');
      }
      cells_[column_++] = cp437ToUnicode(static_cast<std::uint8_t>(c));
    }
  }
  // Writes the line so far (a prompt waits for its answer).
  void flush() {
    write();
    std::fflush(stdout);
  }

 private:
  // Hands the line so far to the stream, blanks at its end dropped.
  void write() {
    std::size_t end = cells_.size();
    while (end > 0 && cells_[end - 1] == U' ') {
      --end;
    }
    char utf8[4];
    for (std::size_t i = 0; i < end; ++i) {
      std::fwrite(utf8, 1, static_cast<std::size_t>(appendUtf8(utf8, cells_[i]) - utf8), stdout);
    }
    cells_.clear();
    column_ = 0;
  }

  std::vector<char32_t> cells_;
  std::size_t column_ = 0;
};

TextLines* hostLines() {
  // Never destroyed: the last line is written at exit.
  static TextLines* lines = [] {
    if (::isatty(STDOUT_FILENO)) {
      return static_cast<TextLines*>(nullptr);
    }
    std::atexit([] { hostLines()->flush(); });
    return new TextLines;
  }();
  return lines;
}

// The open file standard output was redirected to, or -1 for the console.
int outputFile = -1;

void fileWrite(const char* text, std::size_t length, bool newlines) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) {
    if (newlines && text[i] == '\n') {
      bytes += '\r';
    }
    bytes += text[i];
  }
  unsigned written = 0;
  // A full disk loses the rest, as DOS's redirected output did.
  (void)writeFile(outputFile, bytes.data(), static_cast<unsigned>(bytes.size()), written);
}

// Writes text to standard output; on the console through the BIOS
// teletype. With newlines set, each "\n" becomes CR and LF as DOS's console
// streams did.
void consoleWrite(const char* text, std::size_t length, bool newlines) {
  // DOS looked for Ctrl-C on console output, so a program that only writes
  // can still be broken.
  checkForBreak();
  if (outputFile >= 0) {
    fileWrite(text, length, newlines);
    return;
  }
  // One piece of output stays together when several programs share the screen.
  Machine::Lock lock(Machine::instance());
  Teletype target = currentTeletype();
  TextLines* lines = hostLines();
  for (std::size_t i = 0; i < length; ++i) {
    if (newlines && text[i] == '\n') {
      teletype(target, '\r');
    }
    teletype(target, text[i]);
    if (lines != nullptr) {
      lines->put(text[i]);
    }
  }
}

}  // namespace

}  // namespace kv

namespace dos {

int isatty(int handle) {
  switch (handle) {
    case 0:
      return kv::standardInputIsStream() ? 0 : 1;
    case 1:
      return kv::outputFile < 0 ? 1 : 0;
    case 2:
      return 1;
    default:
      errno = EBADF;
      return 0;
  }
}

int dup2(int handle1, int handle2) {
  std::int64_t length = 0;
  if (handle2 != 1 || (handle1 != 2 && kv::fileLength(handle1, length) != kv::DosError::none)) {
    errno = EBADF;
    return -1;
  }
  kv::outputFile = handle1 == 2 ? -1 : handle1;
  return 0;
}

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
  if (stream == stdout || stream == nullptr) {
    if (kv::TextLines* lines = kv::hostLines()) {
      lines->flush();  // a prompt's line shows before its answer is read
    }
  }
  return std::fflush(stream);
}

int flushall() {
  std::fflush(nullptr);
  return 3;  // standard input, output and error
}

}  // namespace dos

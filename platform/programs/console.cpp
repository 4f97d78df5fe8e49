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
#include "platform/video/screen.h"

namespace kv {

namespace {

constexpr unsigned char kTextColour = 7;       // light grey, as DOS left the text modes
constexpr unsigned char kGraphicsColour = 15;  // white in the default palette

constexpr char kBell = 7;
constexpr char kBackspace = 8;

bool actedOn(char c) { return c == '\n' || c == '\r' || c == kBackspace || c == kBell; }

// Printable ASCII: the same in UTF-8.
bool isAscii(char c) { return c >= 0x20 && c < 0x7F; }

// What the teletype shows, kept as plain lines for a host standard output
// that is no terminal: characters in UTF-8, the cursor moves of CR and
// backspace applied within the line, the bell dropped.
class TextLines {
 public:
  void put(const char* text, std::size_t length) {
    std::size_t at = 0;
    while (at < length) {
      const char c = text[at];
      if (c == '\n') {
        finishLine();
        out_ += '\n';
      } else if (c == '\r') {
        column_ = 0;
      } else if (c == kBackspace) {
        column_ = column_ > 0 ? column_ - 1 : 0;
      } else if (c != kBell) {
        // Characters up to the next control code overwrite the line from
        // the column on, lengthening it as far as they reach.
        std::size_t end = at + 1;
        while (end < length && !actedOn(text[end])) {
          ++end;
        }
        const std::size_t count = end - at;
        cells_.replace(column_, std::min(count, cells_.size() - column_), text + at, count);
        column_ += count;
        at = end;
        continue;
      }
      ++at;
    }
    hand();
  }
  // Writes the line so far (a prompt waits for its answer).
  void flush() {
    finishLine();
    hand();
    std::fflush(stdout);
  }

 private:
  // Moves the line so far, in UTF-8 and its blanks at its end dropped, to
  // what goes to the stream.
  void finishLine() {
    std::size_t end = cells_.size();
    // Code 0 shows as a blank too.
    while (end > 0 && (cells_[end - 1] == ' ' || cells_[end - 1] == '\0')) {
      --end;
    }
    // Written in place: a code page glyph takes at most three bytes.
    const std::size_t start = out_.size();
    out_.resize(start + 3 * end);
    char* to = out_.data() + start;
    for (std::size_t i = 0; i < end; ++i) {
      if (isAscii(cells_[i])) {
        *to++ = cells_[i];
      } else {
        to = appendUtf8(to, cp437ToUnicode(static_cast<std::uint8_t>(cells_[i])));
      }
    }
    out_.resize(static_cast<std::size_t>(to - out_.data()));
    cells_.clear();
    column_ = 0;
  }
  // Hands what is ready to the stream in one piece.
  void hand() {
    if (!out_.empty()) {
      std::fwrite(out_.data(), 1, out_.size(), stdout);
      out_.clear();
    }
  }

  std::string cells_;  // the line's codes
  std::size_t column_ = 0;
  std::string out_;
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
  VideoMemory& video = machine().video;
  {
    TeletypeRun run(video, video.activePage,
                    video.mode == kGraphicsMode ? kGraphicsColour : kTextColour);
    std::size_t at = 0;
    while (newlines && at < length) {
      const void* found = std::memchr(text + at, '\n', length - at);
      if (found == nullptr) {
        break;
      }
      const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - text);
      run.write(text + at, end - at);
      run.put('\r');
      run.put('\n');
      at = end + 1;
    }
    run.write(text + at, length - at);
  }
  if (TextLines* lines = hostLines()) {
    lines->put(text, length);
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
  if (std::strchr(format, '%') == nullptr) {
    // Nothing to convert (an end of line, a fixed message): the text as it is.
    const std::size_t length = std::strlen(format);
    kv::consoleWrite(format, length, true);
    return static_cast<int>(length);
  }
  // Most output is a line or less: formatted once, on the stack.
  char line[256];
  if (std::strcmp(format, "%s\n") == 0) {
    // A text and an end of line, the commonest of all (a copy's file
    // names), put together without the formatter.
    va_list text;
    va_copy(text, args);
    const char* shown = va_arg(text, const char*);
    va_end(text);
    const std::size_t length = shown != nullptr ? std::strlen(shown) : sizeof line;
    if (length < sizeof line) {
      std::memcpy(line, shown, length);
      line[length] = '\n';
      kv::consoleWrite(line, length + 1, true);
      return static_cast<int>(length + 1);
    }
  }
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(line, sizeof line, format, args);
  if (length >= 0 && static_cast<std::size_t>(length) >= sizeof line) {
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    kv::consoleWrite(text.data(), static_cast<std::size_t>(length), true);
  } else if (length >= 0) {
    kv::consoleWrite(line, static_cast<std::size_t>(length), true);
  }
  va_end(again);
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

#include <cctype>
#include <cstring>

#include "command/interpreter.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

constexpr int kMaxName = 80;

int IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where DOS ended a command name: a blank, a switch or a separator.
int EndsName(char c) { return c == '\0' || IsBlank(c) || std::strchr("/;,=+", c) != nullptr; }

int SameText(const char* a, const char* b) {
  while (*a != '\0' && *b != '\0') {
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b))) {
      return 0;
    }
    a++;
    b++;
  }
  return *a == *b;
}

int SameTextLength(const char* a, const char* b, int length) {
  for (int i = 0; i < length; i++) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return 0;
    }
  }
  return 1;
}

// The table's entry for the first length characters of name, or nullptr.
const CommandEntry* FindCommand(const char* name, int length) {
  for (int i = 0; i < command_count; i++) {
    const CommandEntry& entry = command_table[i];
    if (static_cast<int>(std::strlen(entry.name)) == length &&
        SameTextLength(name, entry.name, length)) {
      return &entry;
    }
  }
  return nullptr;
}

// "A:" alone makes A the current drive.
int IsDriveChange(const char* line) {
  if (!std::isalpha(static_cast<unsigned char>(line[0])) || line[1] != ':') {
    return 0;
  }
  for (const char* rest = line + 2; *rest != '\0'; rest++) {
    if (!IsBlank(*rest)) {
      return 0;
    }
  }
  return 1;
}

// CD\ and CD..: DOS ended a built-in command's name at a backslash or at
// "..", though those belong to a path elsewhere. The length of such a name,
// its entry in found; 0 when the word starts with none.
int BuiltInStem(const char* line, int length, const CommandEntry** found) {
  int stem = 0;
  while (stem < length && line[stem] != '\\' && !(line[stem] == '.' && line[stem + 1] == '.')) {
    stem++;
  }
  if (stem == 0 || stem == length) {
    return 0;
  }
  const CommandEntry* entry = FindCommand(line, stem);
  if (entry == nullptr || entry->external) {
    return 0;
  }
  *found = entry;
  return stem;
}

int BadCommand() {
  dos::printf("Bad command or file name\n");
  return 1;
}

// The files a line's redirections opened: "<" for the keys the command
// reads, ">" made afresh and ">>" added to for what it shows.
struct Redirection {
  int input = -1;
  int output = -1;
};

// The name after a redirection sign, up to a blank or the next sign; empty
// when it is longer than a path can be (cut short, it could name another file).
const char* TakeName(const char* at, char* name) {
  while (IsBlank(*at)) {
    at++;
  }
  int length = 0;
  while (*at != '\0' && !IsBlank(*at) && std::strchr("<>|", *at) == nullptr) {
    if (length <= kMaxName) {
      name[length++] = *at;
    }
    at++;
  }
  name[length > kMaxName ? 0 : length] = '\0';
  return at;
}

// Copies the line without its redirections into command, opening their
// files; 0 after DOS's message when a file cannot be had.
int OpenRedirections(const char* line, char* command, Redirection* files) {
  int length = 0;
  for (const char* at = line; *at != '\0';) {
    if (*at != '<' && *at != '>') {
      command[length++] = *at++;
      continue;
    }
    char sign = *at++;
    int append = sign == '>' && *at == '>';
    if (append) {
      at++;
    }
    char name[kMaxName + 2];
    at = TakeName(at, name);
    int* handle = sign == '<' ? &files->input : &files->output;
    if (*handle >= 0) {
      dos::_dos_close(*handle);  // the last of several counts, as on DOS
      *handle = -1;
    }
    if (sign == '<') {
      if (name[0] == '\0' || dos::_dos_open(name, dos::O_RDONLY, handle) != 0) {
        *handle = -1;
        dos::printf("%s\n", messages::kFileNotFound);
        return 0;
      }
    } else if (append) {
      *handle = name[0] == '\0' ? -1
                                : dos::open(name, dos::O_WRONLY | dos::O_CREAT | dos::O_APPEND,
                                            dos::S_IREAD | dos::S_IWRITE);
    } else if (name[0] == '\0' || dos::_dos_creat(name, dos::_A_NORMAL, handle) != 0) {
      *handle = -1;
    }
    if (sign == '>' && *handle < 0) {
      dos::printf("%s\n", messages::kCreationError);
      return 0;
    }
  }
  command[length] = '\0';
  return 1;
}

void CloseRedirections(Redirection* files) {
  if (files->output >= 0) {
    dos::dup2(2, 1);
    dos::_dos_close(files->output);
  }
  if (files->input >= 0) {
    ReadKeysFrom(-1);
    dos::_dos_close(files->input);
  }
}

// The line without redirections: a drive change or a command and its parameters.
int RunCommand(const char* line) {
  while (IsBlank(*line)) {
    line++;
  }
  if (*line == '\0') {
    return 0;
  }
  if (IsDriveChange(line)) {
    int drive = std::toupper(static_cast<unsigned char>(line[0])) - 'A' + 1;
    if (dos::_chdrive(drive) != 0) {
      dos::printf("%s\n", messages::kInvalidDrive);
      return 1;
    }
    return 0;
  }

  int length = 0;
  while (!EndsName(line[length])) {
    length++;
  }
  const CommandEntry* built_in = nullptr;
  if (int stem = BuiltInStem(line, length, &built_in); stem > 0) {
    return built_in->run(line + stem);
  }
  const char* args = line + length;
  if (length > kMaxName) {
    return BadCommand();
  }
  char word[kMaxName + 1];
  std::memcpy(word, line, static_cast<std::size_t>(length));
  word[length] = '\0';

  // C:\DOS\BACKUP and A:BACKUP name the program BACKUP.
  char* name = word;
  for (char* p = word; *p != '\0'; p++) {
    if (*p == '\\' || *p == ':') {
      name = p + 1;
    }
  }
  int qualified = name != word;
  char* dot = std::strchr(name, '.');
  if (dot != nullptr) {
    if (!SameText(dot + 1, "COM") && !SameText(dot + 1, "EXE")) {
      return BadCommand();
    }
    *dot = '\0';
    qualified = 1;
  }

  const CommandEntry* entry = FindCommand(name, static_cast<int>(std::strlen(name)));
  if (entry == nullptr || (qualified && !entry->external)) {
    // A built-in command is no file: C:\DOS\CLS finds nothing.
    return BadCommand();
  }
  return entry->run(args);
}

}  // namespace

int RunLine(const char* line) {
  if (std::strchr(line, '<') == nullptr && std::strchr(line, '>') == nullptr) {
    return RunCommand(line);
  }
  static char command[kMaxRunLine + 1];
  if (std::strlen(line) > static_cast<std::size_t>(kMaxRunLine)) {
    return BadCommand();
  }
  Redirection files;
  int status = 1;
  if (OpenRedirections(line, command, &files)) {
    if (files.output >= 0) {
      dos::dup2(files.output, 1);
    }
    if (files.input >= 0) {
      ReadKeysFrom(files.input);
    }
    status = RunCommand(command);
  }
  CloseRedirections(&files);
  return status;
}

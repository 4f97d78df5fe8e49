#include <cctype>
#include <cstring>

#include "command/interpreter.h"
#include "platform/dos.h"

namespace {

constexpr int kMaxCommandLine = 1024;

char command_line[kMaxCommandLine + 1];
int command_length = 0;

int IsRunSwitch(const char* arg) {
  return arg[0] == '/' && std::toupper(static_cast<unsigned char>(arg[1])) == 'C';
}

// Adds one argument to the command line, a blank between arguments.
void AppendPart(const char* part) {
  int size = static_cast<int>(std::strlen(part));
  int gap = command_length > 0 ? 1 : 0;
  if (command_length + gap + size > kMaxCommandLine) {
    // Cutting it short could run a different command.
    dos::printf("Command line too long\n");
    dos::exit(1);
  }
  if (gap) {
    command_line[command_length++] = ' ';
  }
  std::memcpy(command_line + command_length, part, static_cast<std::size_t>(size));
  command_length += size;
  command_line[command_length] = '\0';
}

}  // namespace

// kvcommand /C line: runs the line and ends with its status; without /C it
// reads command lines at the prompt until EXIT.
int main(int argc, char** argv) {
  dos::startup(&argc, argv);
  for (int i = 1; i < argc; i++) {
    if (!IsRunSwitch(argv[i])) {
      continue;  // other switches of the interpreter change nothing here
    }
    // What follows /C, glued on or in further arguments, is the line.
    AppendPart(argv[i] + 2);
    for (int j = i + 1; j < argc; j++) {
      AppendPart(argv[j]);
    }
    dos::exit(RunLine(command_line));
  }
  Interact();
  dos::exit(0);
}

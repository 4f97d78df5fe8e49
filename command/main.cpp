#include <cctype>
#include <cstring>

#include "command/interpreter.h"
#include "command/support.h"
#include "platform/dos.h"
#include "platform/host_options.h"

namespace {

char command_line[kMaxRunLine + 1];
int command_length = 0;

int IsRunSwitch(const char* arg) {
  return arg[0] == '/' && std::toupper(static_cast<unsigned char>(arg[1])) == 'C';
}

// Adds one argument to the command line, a blank between arguments.
void AppendPart(const char* part) {
  int size = static_cast<int>(std::strlen(part));
  int gap = command_length > 0 ? 1 : 0;
  if (command_length + gap + size > kMaxRunLine) {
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
// reads command lines at the prompt until EXIT, or from a redirected
// standard input to its end.
int main(int argc, char** argv) {
  kv::answerHostOptions(argc, argv, kv::Program::command);
  dos::startup(&argc, argv);
  // Ctrl-C stops the command, not the interpreter.
  dos::signal(SIGINT, NoteBreak);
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
  if (!dos::isatty(0)) {
    dos::exit(RunInputLines());
  }
  Interact();
  dos::exit(0);
}

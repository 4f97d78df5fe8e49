/*
 * Cuts a command's text into parameters and switches in one pass from left to right, then answers
 * whether a switch was among them. ParseArgs empties the result before it reads, and after a 0 the
 * result may hold only part of what was given, so it is for use only after a 1.
 */
#include <cctype>
#include <cstring>

#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

// strchr finds the terminating zero as well, so '\0' would count as a separator here; the loops
// below test for the end first.
int IsSeparator(char c) { return c == ' ' || c == '\t' || std::strchr(",;=", c) != nullptr; }

}  // namespace

int ParseArgs(const char* args, const char* allowed, int min_params, int max_params,
              CommandArgs* out) {
  out->count = 0;
  out->switches[0] = '\0';
  int switch_count = 0;
  const char* p = args;
  for (;;) {
    while (*p != '\0' && IsSeparator(*p)) {
      p++;
    }
    if (*p == '\0') {
      break;
    }
    if (*p == '/') {
      const char* start = p++;
      // A second slash ends a switch too: "/S/E" gives S and E, while "/SE" is three characters
      // long and is refused.
      while (*p != '\0' && !IsSeparator(*p) && *p != '/') {
        p++;
      }
      char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(start[1])));
      if (p - start != 2 || std::strchr(allowed, letter) == nullptr || letter == '\0') {
        dos::printf("Invalid switch - %.*s\n", static_cast<int>(p - start), start);
        return 0;
      }
      if (std::strchr(out->switches, letter) == nullptr &&
          switch_count < static_cast<int>(sizeof out->switches) - 1) {
        out->switches[switch_count++] = letter;
        out->switches[switch_count] = '\0';
      }
      continue;
    }
    const char* start = p;
    while (*p != '\0' && !IsSeparator(*p) && *p != '/') {
      p++;
    }
    // Tested before the copy, so that count is still a valid index into param.
    if (out->count >= max_params || out->count >= kMaxParams) {
      dos::printf("Too many parameters\n");
      return 0;
    }
    int length = static_cast<int>(p - start);
    if (length > kMaxPath) {
      // Cut short it would name something else.
      dos::printf("%s\n", messages::kInvalidPath);
      return 0;
    }
    std::memcpy(out->param[out->count], start, static_cast<std::size_t>(length));
    out->param[out->count][length] = '\0';
    out->count++;
  }
  if (out->count < min_params) {
    dos::printf("Required parameter missing\n");
    return 0;
  }
  return 1;
}

int HasSwitch(const CommandArgs* args, char letter) {
  return std::strchr(args->switches, letter) != nullptr;
}

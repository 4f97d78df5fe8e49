#include "platform/core/presentation.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/machine.h"

namespace kv {

namespace {

bool windowAsked = false;

bool presentIs(const char* value) {
  const char* setting = std::getenv("KV_PRESENT");
  return setting != nullptr && std::strcmp(setting, value) == 0;
}

bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* display = std::getenv(name);
    if (display != nullptr && *display != '\0') {
      return true;
    }
  }
  return false;
}

}  // namespace

void askForWindow() { windowAsked = true; }

bool windowWanted() {
  if (keyScriptSet() || presentIs("terminal")) {
    return false;
  }
  if (windowAsked || presentIs("window")) {
    return true;
  }
  // Neither stream a terminal: a program started from a shell with one of
  // them redirected stays as it was.
  return hasDisplay() && !::isatty(STDIN_FILENO) && !::isatty(STDOUT_FILENO);
}

}  // namespace kv

// A build without SDL has no window: the machine stays at the terminal.
#include "platform/window/window_holder.h"

namespace kv {

bool openWindow(std::string& why) {
  why = "this build has no window (SDL2 was not found when it was built)";
  return false;
}

void closeWindow() {}

}  // namespace kv

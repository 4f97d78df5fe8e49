// The window lives in a module of its own, kvwindow.so beside the program
// (or in the library directory of an installed one), loaded only when a
// window is wanted: a program shown at the terminal starts without mapping
// SDL and the desktop's libraries it brings.
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "platform/programs/programs.h"
#include "platform/window/window_holder.h"

namespace kv {

namespace {

using OpenEntry = bool (*)(std::string&);
using CloseEntry = void (*)();

CloseEntry closeEntry = nullptr;

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// SDL's desktop bus library keeps a buffer to the end of the process, which
// the leak checker of the sanitizer builds would report as ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

bool openWindow(std::string& why) {
  const std::string here = executableDirectory();
  std::string path;
  for (const std::string& candidate :
       {here + "/kvwindow.so", here + "/" + KV_WINDOW_MODULE_FROM_BIN}) {
    if (::access(candidate.c_str(), R_OK) == 0) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) {
    why = "the window's module kvwindow.so is not installed with the program";
    return false;
  }
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    why = ::dlerror();
    return false;
  }
  auto open = reinterpret_cast<OpenEntry>(::dlsym(module, "kvOpenWindow"));
  auto close = reinterpret_cast<CloseEntry>(::dlsym(module, "kvCloseWindow"));
  if (open == nullptr || close == nullptr) {
    why = path + " is not the window's module";
    return false;
  }
  if (!open(why)) {
    return false;
  }
  closeEntry = close;
  return true;
}

void closeWindow() {
  if (closeEntry != nullptr) {
    closeEntry();
  }
}

}  // namespace kv

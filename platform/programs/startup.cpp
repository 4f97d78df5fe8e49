#include <cstring>

#include "platform/core/presentation.h"
#include "platform/dos.h"

namespace dos {

void startup(int* argc, char** argv) {
  int taken = 0;
  while (1 + taken < *argc && std::strcmp(argv[1 + taken], "--window") == 0) {
    kv::askForWindow();
    ++taken;
  }
  if (taken == 0) {
    return;
  }
  // The program sees its own arguments, the terminating null moved with them.
  for (int index = 1; index + taken <= *argc; ++index) {
    argv[index] = argv[index + taken];
  }
  *argc -= taken;
}

}  // namespace dos

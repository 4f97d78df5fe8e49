#include <cstdlib>

#include "platform/dos.h"

namespace dos {

void exit(int status) {
  flushall();
  // std::exit runs the machine's end hooks: the final dump, the terminal.
  std::exit(status);
}

}  // namespace dos

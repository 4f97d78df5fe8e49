/*
 * Keeps one Ctrl-C handler, hands it to the input code and returns the previous one; other
 * signals, SIG_IGN and SIG_ERR fail with EINVAL.
 */
#include <cerrno>

#include "platform/dos.h"
#include "platform/input/input_process.h"

namespace dos {

namespace {

sighandler_t breakHandler = SIG_DFL;

}  // namespace

sighandler_t signal(int sig, sighandler_t handler) {
  if (sig != SIGINT || handler == SIG_IGN || handler == SIG_ERR) {
    errno = EINVAL;
    return SIG_ERR;
  }
  sighandler_t previous = breakHandler;
  breakHandler = handler;
  kv::setBreakHandler(handler == SIG_DFL ? nullptr : handler);
  return previous;
}

}  // namespace dos

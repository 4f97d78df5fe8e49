// DOS's standard input, handle 0, where the host's standard input stands
// for a redirected one.
#pragma once

#include "platform/dosfs/dos_error.h"

namespace kv {

// True when no terminal is in use and no key script types the keys: the
// host's standard input is then a stream of bytes, as a redirected one was.
bool standardInputIsStream();

// Reads it when it is such a stream; invalid handle otherwise (the keyboard
// is read with getch).
DosError readStandardInput(void* buffer, unsigned count, unsigned& done);

}  // namespace kv

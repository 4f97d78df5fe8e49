// The window itself, held by the process that made the machine: it shows the
// screen whichever process of the machine drew it, and puts what is typed
// and clicked there into the machine for whichever process reads it.
#pragma once

#include <string>

namespace kv {

// Opens the window; false, with the reason, when there can be none.
bool openWindow(std::string& why);

// Closes it (at the end of the process that holds it).
void closeWindow();

}  // namespace kv

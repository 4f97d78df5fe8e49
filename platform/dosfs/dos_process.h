// What a process holds of DOS for itself: its handles, its searches, what it
// remembers of directories. A process on a fresh machine starts without them.
#pragma once

namespace kv {

void forgetAllSearches();

}  // namespace kv

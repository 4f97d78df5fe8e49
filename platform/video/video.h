// Video BIOS and screen dumps.
#pragma once

namespace kv {

// Writes DIR/<name>.txt, .color and .png into KV_SCREEN_DUMP (nothing when unset).
void writeScreenDump(const char* name);
// Writes the next numbered dump (01, 02, ... across the machine's processes).
void writeNumberedDump();

}  // namespace kv

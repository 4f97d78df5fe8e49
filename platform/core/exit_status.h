// The statuses the machine ends a program with, whatever the program returns.
#pragma once

namespace kv {

// A drive map or a key script the machine cannot use; nothing has run.
inline constexpr int kExitBadSetup = 2;
// The key script is used up while the program waits for a key or a button.
inline constexpr int kExitScriptExhausted = 3;
// Ctrl-C, reported as the host's shells report an interrupt (128 + SIGINT).
inline constexpr int kExitInterrupted = 130;

}  // namespace kv

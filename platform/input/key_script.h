// The key language of KV_KEYS and KV_KEYS_FILE.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_state.h"

namespace kv {

struct KeyScriptError {
  std::size_t offset = 0;  // byte offset of the offending text in the script
  std::string problem;
  std::string text;  // the offending text itself
};

// The longest script, in bytes (line breaks and blanks included).
constexpr std::size_t kMaxScriptBytes = 4u << 20;

// Parses a whole script into events. False, with the first fault, when the
// script is malformed or holds more than kScriptCapacity events.
bool parseKeyScript(std::string_view script, std::vector<ScriptEvent>& events,
                    KeyScriptError& error);

// Loads KV_KEYS or KV_KEYS_FILE into the machine's script; with neither set
// the machine has no script. A malformed script is reported on standard error
// and ends the process with status 2, before anything else happens.
void loadKeyScript(KeyScript& script);

// What the script came from, for messages: "KV_KEYS" or the file's name.
std::string keyScriptSource();

}  // namespace kv

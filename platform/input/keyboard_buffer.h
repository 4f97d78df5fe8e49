// The BIOS keyboard buffer of the machine.
#pragma once

#include <cstdint>

#include "platform/input/input_state.h"

namespace kv {

bool keyboardEmpty(const KeyboardBuffer& buffer);
// Adds a plain key; false when the buffer is full (the key is lost, as on a PC).
bool keyboardPut(KeyboardBuffer& buffer, std::uint8_t code);
// Adds an extended key as 0 and its scan code, both or neither.
bool keyboardPutExtended(KeyboardBuffer& buffer, std::uint8_t scanCode);
// The oldest code; the buffer must not be empty.
std::uint8_t keyboardTake(KeyboardBuffer& buffer);
// The oldest code, left in place; the buffer must not be empty.
std::uint8_t keyboardPeek(const KeyboardBuffer& buffer);

}  // namespace kv

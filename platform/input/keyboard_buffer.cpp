/*
 * Keeps key codes in a ring whose head and tail run on and are reduced modulo kKeyBufferSize only
 * to pick a slot. Their difference is the number of codes waiting, so a full buffer and an empty
 * one differ without a spare slot.
 */
#include "platform/input/keyboard_buffer.h"

namespace kv {

namespace {

std::uint32_t waiting(const KeyboardBuffer& buffer) { return buffer.tail - buffer.head; }

void append(KeyboardBuffer& buffer, std::uint8_t code) {
  buffer.codes[buffer.tail % kKeyBufferSize] = code;
  ++buffer.tail;
}

}  // namespace

bool keyboardEmpty(const KeyboardBuffer& buffer) { return waiting(buffer) == 0; }

bool keyboardPut(KeyboardBuffer& buffer, std::uint8_t code) {
  if (waiting(buffer) >= kKeyBufferSize) {
    return false;
  }
  append(buffer, code);
  return true;
}

bool keyboardPutExtended(KeyboardBuffer& buffer, std::uint8_t scanCode) {
  // With one slot free the key is refused whole: a lone 0 would make the next key look like a scan
  // code.
  if (waiting(buffer) + 2 > kKeyBufferSize) {
    return false;
  }
  append(buffer, 0);
  append(buffer, scanCode);
  return true;
}

std::uint8_t keyboardTake(KeyboardBuffer& buffer) {
  std::uint8_t code = buffer.codes[buffer.head % kKeyBufferSize];
  ++buffer.head;
  return code;
}

std::uint8_t keyboardPeek(const KeyboardBuffer& buffer) {
  return buffer.codes[buffer.head % kKeyBufferSize];
}

}  // namespace kv

// Keyboard buffer, mouse driver and key script, shared by every process.
#pragma once

#include <cstdint>

namespace kv {

constexpr int kKeyBufferSize = 256;

struct KeyboardBuffer {
  std::uint8_t codes[kKeyBufferSize];  // DOS codes: an extended key is 0 then its scan code
  std::uint32_t head;
  std::uint32_t tail;
};

struct MouseDriver {
  std::uint8_t installed;  // 0 when KV_MOUSE=0
  std::int16_t x;
  std::int16_t y;
  std::uint16_t buttons;  // bit 0 left, bit 1 right
  std::int16_t visibility;  // shown when above zero
};

struct InputState {
  KeyboardBuffer keyboard;
  MouseDriver mouse;
};

void initialiseInput(InputState& input);

}  // namespace kv

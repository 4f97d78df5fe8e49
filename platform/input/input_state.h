// Keyboard buffer, mouse driver and key script, shared by every process.
#pragma once

#include <cstdint>

namespace kv {

constexpr int kKeyBufferSize = 256;

// head and tail only ever grow; tail - head codes are waiting.
struct KeyboardBuffer {
  std::uint8_t codes[kKeyBufferSize];  // DOS codes: an extended key is 0 then its scan code
  std::uint32_t head;
  std::uint32_t tail;
};

constexpr int kMouseMaxX = 639;
constexpr int kMouseMaxY = 479;

struct MouseDriver {
  std::uint8_t installed;  // 0 when KV_MOUSE=0
  std::int16_t x;
  std::int16_t y;
  std::uint16_t buttons;  // bit 0 left, bit 1 right: held down now
  // Buttons pressed since the last function 3 read, so that a click pressed
  // and released between two reads is still seen once. Whoever reports a
  // press sets its bit here as well as in buttons.
  std::uint16_t pressed;
  // Per button (0 left, 1 right): presses since function 5 last asked, and
  // where the pointer was at the last one.
  std::uint16_t presses[2];
  std::int16_t pressX[2];
  std::int16_t pressY[2];
  std::int16_t visibility;  // shown when above zero
};

// Buttons went down: held, kept until read (pressed), and counted.
void pressButtons(MouseDriver& mouse, std::uint16_t buttons);

enum class ScriptEventKind : std::uint8_t {
  Key,          // code: the character code
  ExtendedKey,  // code: the scan code that follows a 0
  Click,        // code: the buttons pressed, at row and column
  Move,         // to row and column
  Dump,
  Swap,      // code: the drive, 1 = A
  SwapBack,  // the same, the other way round through the box
};

struct ScriptEvent {
  ScriptEventKind kind;
  std::uint8_t code;
  std::uint8_t row;  // text cell, from 1
  std::uint8_t column;
  std::uint32_t offset;  // where it starts in the script, for messages
};

constexpr std::uint32_t kScriptCapacity = 65536;

// The key script of the whole machine: the process that made the machine
// parses it, and every process reads on from where the last one stopped.
struct KeyScript {
  std::uint8_t present;         // KV_KEYS or KV_KEYS_FILE was set
  std::uint8_t releasePending;  // a scripted click is down until the next mouse read
  std::uint32_t length;
  std::uint32_t position;  // the next event to happen
  ScriptEvent events[kScriptCapacity];
};

struct InputState {
  KeyboardBuffer keyboard;
  MouseDriver mouse;
  KeyScript script;
};

void initialiseInput(InputState& input);

}  // namespace kv

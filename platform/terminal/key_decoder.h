// Turns what a terminal sends for keys and the mouse into what DOS saw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct InputEvent {
  enum class Kind : std::uint8_t {
    kKey,      // codes[0..length): a character, or 0 and a scan code
    kMouse,    // pointer at (x, y) in pixels, buttons as DOS counts them
    kBreak,    // Ctrl-C
    kRepaint,  // Ctrl-L
    kWheel,    // the mouse wheel turned one step: wheel -1 up, 1 down
  };
  Kind kind = Kind::kKey;
  std::uint8_t codes[2] = {0, 0};
  std::uint8_t length = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t buttons = 0;  // bit 0 left, bit 1 right
  bool pressed = false;       // a button went down with this report
  bool released = false;      // a button came up with this report
  std::int8_t wheel = 0;

  static InputEvent key(std::uint8_t code);
  static InputEvent extended(std::uint8_t scan);
};

class KeyDecoder {
 public:
  // Decodes bytes from the terminal; a sequence cut short waits for the rest.
  void feed(const char* bytes, std::size_t count, std::vector<InputEvent>& events);
  void feed(const std::string& bytes, std::vector<InputEvent>& events) {
    feed(bytes.data(), bytes.size(), events);
  }
  // True while a started sequence (or a lone ESC) waits for more bytes.
  bool pending() const { return !buffer_.empty(); }
  // The pause after a sequence start ran out: what waits counts as typed.
  void flush(std::vector<InputEvent>& events);

 private:
  enum class Parse { kDone, kNeedMore, kInvalid };
  Parse parseOne(bool atEnd, std::size_t& consumed, std::vector<InputEvent>& events);
  Parse parseEscape(bool atEnd, std::size_t& consumed, std::vector<InputEvent>& events);
  Parse parseControlSequence(std::size_t start, bool alt, std::size_t& consumed,
                             std::vector<InputEvent>& events);
  Parse parseConsoleFunctionKey(std::size_t i, bool alt, std::size_t& consumed,
                                std::vector<InputEvent>& events);
  Parse parseOldMouseReport(std::size_t& consumed, std::vector<InputEvent>& events);
  Parse parseSingleShift(std::size_t start, bool alt, std::size_t& consumed,
                         std::vector<InputEvent>& events);
  // A mouse report: xterm's button code, the cell (from 1), press or release.
  void reportMouse(int code, int column, int row, bool release, std::vector<InputEvent>& events);
  Parse parseUtf8(std::size_t& consumed, std::vector<InputEvent>& events);
  void decodeAll(bool atEnd, std::vector<InputEvent>& events);

  std::string buffer_;
  std::string_view view_;  // what parseOne looks at: the rest of buffer_
  std::uint16_t buttons_ = 0;
  bool discarding_ = false;  // inside an overlong sequence
};

// The DOS scan code of an extended key with modifiers, 0 when DOS had none.
enum class NamedKey : std::uint8_t {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kControl = 4;
std::uint8_t dosScanCode(NamedKey key, int modifiers);

// The scan code DOS gave Alt with this character, 0 when none.
std::uint8_t altScanCode(std::uint8_t character);

}  // namespace kv

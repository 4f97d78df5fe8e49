#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/core/cp437.h"

namespace kv {

namespace {

constexpr char kEscape = 0x1B;
// No real sequence is longer; anything longer is noise to drop.
constexpr std::size_t kLongestSequence = 40;

// Per key: plain, Shift, Ctrl, Alt scan codes (Shift on the cursor keys
// changed nothing DOS programs saw).
constexpr std::array<std::array<std::uint8_t, 4>, 22> kScanCodes = {{
    {72, 72, 141, 152},    // Up
    {80, 80, 145, 160},    // Down
    {77, 77, 116, 157},    // Right
    {75, 75, 115, 155},    // Left
    {71, 71, 119, 151},    // Home
    {79, 79, 117, 159},    // End
    {73, 73, 132, 153},    // PgUp
    {81, 81, 118, 161},    // PgDn
    {82, 82, 146, 162},    // Ins
    {83, 83, 147, 163},    // Del
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
}};

// The numbers of "CSI n ~" (VT220, xterm, rxvt) and the key each stands for;
// 25 to 34 are what rxvt and the Linux console send for Shift+F3 to F10.
struct TildeKey {
  int number;
  NamedKey key;
  int modifiers;
};
constexpr TildeKey kTildeKeys[] = {
    {1, NamedKey::kHome, 0},      {2, NamedKey::kInsert, 0},   {3, NamedKey::kDelete, 0},
    {4, NamedKey::kEnd, 0},       {5, NamedKey::kPageUp, 0},   {6, NamedKey::kPageDown, 0},
    {7, NamedKey::kHome, 0},      {8, NamedKey::kEnd, 0},      {11, NamedKey::kF1, 0},
    {12, NamedKey::kF2, 0},       {13, NamedKey::kF3, 0},      {14, NamedKey::kF4, 0},
    {15, NamedKey::kF5, 0},       {17, NamedKey::kF6, 0},      {18, NamedKey::kF7, 0},
    {19, NamedKey::kF8, 0},       {20, NamedKey::kF9, 0},      {21, NamedKey::kF10, 0},
    {23, NamedKey::kF11, 0},      {24, NamedKey::kF12, 0},     {25, NamedKey::kF3, kShift},
    {26, NamedKey::kF4, kShift},  {28, NamedKey::kF5, kShift}, {29, NamedKey::kF6, kShift},
    {31, NamedKey::kF7, kShift},  {32, NamedKey::kF8, kShift}, {33, NamedKey::kF9, kShift},
    {34, NamedKey::kF10, kShift},
};

// The final letters of cursor keys and of F1 to F4 in "CSI 1;m X" and "SS3 X".
struct LetterKey {
  char letter;
  NamedKey key;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', NamedKey::kUp},   {'B', NamedKey::kDown}, {'C', NamedKey::kRight}, {'D', NamedKey::kLeft},
    {'H', NamedKey::kHome}, {'F', NamedKey::kEnd},  {'P', NamedKey::kF1},    {'Q', NamedKey::kF2},
    {'R', NamedKey::kF3},   {'S', NamedKey::kF4},
};

std::optional<NamedKey> letterKey(char letter) {
  const auto* entry = std::ranges::find(kLetterKeys, letter, &LetterKey::letter);
  if (entry == std::end(kLetterKeys)) {
    return std::nullopt;
  }
  return entry->key;
}

// rxvt's lower-case forms of the cursor keys, with Shift or Ctrl.
std::optional<NamedKey> rxvtCursorKey(char letter) {
  if (letter < 'a' || letter > 'd') {
    return std::nullopt;
  }
  return letterKey(static_cast<char>(letter - 'a' + 'A'));
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
int modifiersFromParameter(int parameter) {
  if (parameter <= 1) {
    return 0;
  }
  int bits = parameter - 1;
  int modifiers = bits & (kShift | kAlt | kControl);
  if (bits & 8) {
    modifiers |= kAlt;
  }
  return modifiers;
}

void pushNamed(NamedKey key, int modifiers, std::vector<InputEvent>& events) {
  std::uint8_t scan = dosScanCode(key, modifiers);
  if (scan != 0) {
    events.push_back(InputEvent::extended(scan));
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The numbers of a control sequence: as many as a key or a mouse report has.
struct Parameters {
  int values[4] = {0, 0, 0, 0};
  int count = 0;
};

// Reads "n;n;..." from i on; returns where the digits and separators end.
std::size_t readParameters(std::string_view b, std::size_t i, Parameters& parameters) {
  bool any = false;
  for (; i < b.size(); ++i) {
    const char c = b[i];
    if (isDigit(c)) {
      if (parameters.count < 4) {
        int& value = parameters.values[parameters.count];
        value = std::min(value * 10 + (c - '0'), 100000);
      }
      any = true;
    } else if (c == ';') {
      ++parameters.count;
    } else {
      break;
    }
  }
  if (any || parameters.count > 0) {
    ++parameters.count;
  }
  return i;
}

int modifiersOf(const Parameters& parameters) {
  return parameters.count >= 2 ? modifiersFromParameter(parameters.values[1]) : 0;
}

// The final bytes of "CSI n ~" and of rxvt's forms of it with modifiers.
struct TildeFinal {
  char final;
  int modifiers;
};
constexpr TildeFinal kTildeFinals[] = {
    {'~', 0}, {'^', kControl}, {'$', kShift}, {'@', kControl | kShift}};

// Numbers DOS had no key for give nothing.
void pushTildeKey(const Parameters& parameters, int modifiers, std::vector<InputEvent>& events) {
  const auto* entry = std::ranges::find(kTildeKeys, parameters.values[0], &TildeKey::number);
  if (entry != std::end(kTildeKeys)) {
    pushNamed(entry->key, modifiers | modifiersOf(parameters) | entry->modifiers, events);
  }
}

// The key a control sequence ending in `final` stands for; what the terminal
// reports that means no key gives nothing.
void pushControlSequenceKey(char final, const Parameters& parameters, int modifiers,
                            std::vector<InputEvent>& events) {
  const auto* tilde = std::ranges::find(kTildeFinals, final, &TildeFinal::final);
  if (tilde != std::end(kTildeFinals)) {
    pushTildeKey(parameters, modifiers | tilde->modifiers, events);
  } else if (final == 'Z') {
    events.push_back(InputEvent::extended(15));  // Shift+Tab
  } else if (auto shifted = rxvtCursorKey(final)) {
    pushNamed(*shifted, modifiers | kShift, events);
  } else if (auto key = letterKey(final)) {
    pushNamed(*key, modifiers | modifiersOf(parameters), events);
  }
}

}  // namespace

InputEvent InputEvent::key(std::uint8_t code) {
  InputEvent event;
  event.codes[0] = code;
  event.length = 1;
  return event;
}

InputEvent InputEvent::extended(std::uint8_t scan) {
  InputEvent event;
  event.codes[1] = scan;
  event.length = 2;
  return event;
}

std::uint8_t dosScanCode(NamedKey key, int modifiers) {
  const auto& codes = kScanCodes[static_cast<std::size_t>(key)];
  if (modifiers & kAlt) {
    return codes[3];
  }
  if (modifiers & kControl) {
    return codes[2];
  }
  if (modifiers & kShift) {
    return codes[1];
  }
  return codes[0];
}

std::uint8_t altScanCode(std::uint8_t character) {
  // The keyboard's rows, left to right, as the BIOS numbered them.
  static constexpr char kRows[] = "qwertyuiop[]\0\0asdfghjkl;'`\0\\zxcvbnm,./";
  if (character >= 'A' && character <= 'Z') {
    character = static_cast<std::uint8_t>(character - 'A' + 'a');
  }
  if (character >= '1' && character <= '9') {
    return static_cast<std::uint8_t>(120 + character - '1');
  }
  switch (character) {
    case '0':
      return 129;
    case '-':
      return 130;
    case '=':
      return 131;
    case 8:
      return 14;  // Backspace
    case 13:
      return 28;  // Enter
    default:
      break;
  }
  if (character == 0) {
    return 0;
  }
  for (std::size_t i = 0; i < sizeof kRows - 1; ++i) {
    if (static_cast<std::uint8_t>(kRows[i]) == character) {
      return static_cast<std::uint8_t>(16 + i);
    }
  }
  return 0;
}

void KeyDecoder::feed(const char* bytes, std::size_t count, std::vector<InputEvent>& events) {
  buffer_.append(bytes, count);
  decodeAll(false, events);
}

void KeyDecoder::flush(std::vector<InputEvent>& events) { decodeAll(true, events); }

void KeyDecoder::decodeAll(bool atEnd, std::vector<InputEvent>& events) {
  std::size_t start = 0;
  while (start < buffer_.size()) {
    view_ = std::string_view(buffer_).substr(start);
    std::size_t consumed = 0;
    Parse result = parseOne(atEnd, consumed, events);
    if (result == Parse::kNeedMore) {
      break;
    }
    start += result == Parse::kInvalid ? std::max<std::size_t>(consumed, 1) : consumed;
  }
  buffer_.erase(0, start);
}

KeyDecoder::Parse KeyDecoder::parseOne(bool atEnd, std::size_t& consumed,
                                       std::vector<InputEvent>& events) {
  if (discarding_) {
    const auto c = static_cast<unsigned char>(view_[0]);
    discarding_ = c >= 0x20 && !(c >= 0x40 && c <= 0x7E);
    if (c >= 0x20) {
      consumed = 1;
      return Parse::kInvalid;
    }
    // A control code is a key of its own, and ends the noise.
  }
  auto byte = static_cast<std::uint8_t>(view_[0]);
  if (byte == kEscape) {
    return parseEscape(atEnd, consumed, events);
  }
  if (byte >= 0x80) {
    Parse result = parseUtf8(consumed, events);
    // A character cut short by the pause is lost, as a garbled byte would be.
    return result == Parse::kNeedMore && atEnd ? Parse::kInvalid : result;
  }
  consumed = 1;
  switch (byte) {
    case 3:
      events.push_back({.kind = InputEvent::Kind::kBreak});
      break;
    case 12:
      events.push_back({.kind = InputEvent::Kind::kRepaint});
      break;
    case 127:
    case 8:
      events.push_back(InputEvent::key(8));
      break;
    case 10:
    case 13:
      events.push_back(InputEvent::key(13));
      break;
    default:
      events.push_back(InputEvent::key(byte));
      break;
  }
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::parseEscape(bool atEnd, std::size_t& consumed,
                                          std::vector<InputEvent>& events) {
  auto loneEscape = [&] {
    events.push_back(InputEvent::key(27));
    consumed = 1;
    return Parse::kDone;
  };
  if (view_.size() < 2) {
    return atEnd ? loneEscape() : Parse::kNeedMore;
  }
  char second = view_[1];
  Parse result = Parse::kDone;
  if (second == '[') {
    result = parseControlSequence(2, false, consumed, events);
  } else if (second == 'O') {
    result = parseSingleShift(2, false, consumed, events);
  } else if (second == kEscape) {
    // ESC ESC [ ...: rxvt's Alt with a cursor or function key.
    if (view_.size() < 3) {
      return atEnd ? loneEscape() : Parse::kNeedMore;
    }
    if (view_[2] == '[') {
      result = parseControlSequence(3, true, consumed, events);
    } else if (view_[2] == 'O') {
      result = parseSingleShift(3, true, consumed, events);
    } else {
      return loneEscape();
    }
  } else {
    auto character = static_cast<std::uint8_t>(second);
    if (character == 127) {
      character = 8;
    }
    if (character == 10) {
      character = 13;
    }
    std::uint8_t scan = altScanCode(character);
    if (scan == 0) {
      return loneEscape();  // the next byte is a key of its own
    }
    events.push_back(InputEvent::extended(scan));
    consumed = 2;
    return Parse::kDone;
  }
  if (result == Parse::kNeedMore && atEnd) {
    return loneEscape();
  }
  return result;
}

KeyDecoder::Parse KeyDecoder::parseControlSequence(std::size_t start, bool alt,
                                                   std::size_t& consumed,
                                                   std::vector<InputEvent>& events) {
  const std::string_view b = view_;
  std::size_t i = start;
  if (i >= b.size()) {
    return Parse::kNeedMore;
  }
  if (b[i] == '[') {
    return parseConsoleFunctionKey(i + 1, alt, consumed, events);
  }
  const bool mouse = b[i] == '<';
  if (mouse) {
    ++i;
  }
  Parameters parameters;
  i = readParameters(b, i, parameters);
  if (i >= b.size()) {
    if (b.size() > kLongestSequence) {
      // Noise: dropped up to and with its final byte, however long.
      consumed = b.size();
      discarding_ = true;
      return Parse::kInvalid;
    }
    return Parse::kNeedMore;
  }
  const char final = b[i];
  if (static_cast<unsigned char>(final) < 0x20 || static_cast<unsigned char>(final) > 0x7E) {
    consumed = i;  // a key typed in the middle: drop what came before it
    return Parse::kInvalid;
  }
  consumed = i + 1;
  if (mouse) {
    if ((final != 'M' && final != 'm') || parameters.count < 3) {
      return Parse::kInvalid;
    }
    const int* values = parameters.values;
    reportMouse(values[0], values[1], values[2], final == 'm', events);
    return Parse::kDone;
  }
  if (final == 'M' && parameters.count == 0) {
    return parseOldMouseReport(consumed, events);
  }
  pushControlSequenceKey(final, parameters, alt ? kAlt : 0, events);
  return Parse::kDone;
}

// The Linux console's F1 to F5: ESC [ [ A .. E; `i` is past the second '['.
KeyDecoder::Parse KeyDecoder::parseConsoleFunctionKey(std::size_t i, bool alt,
                                                      std::size_t& consumed,
                                                      std::vector<InputEvent>& events) {
  if (i >= view_.size()) {
    return Parse::kNeedMore;
  }
  consumed = i + 1;
  const char letter = view_[i];
  if (letter < 'A' || letter > 'E') {
    return Parse::kInvalid;
  }
  pushNamed(static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + (letter - 'A')), alt ? kAlt : 0,
            events);
  return Parse::kDone;
}

// The old mouse report: "CSI M" and three bytes, each 32 more than its value.
KeyDecoder::Parse KeyDecoder::parseOldMouseReport(std::size_t& consumed,
                                                  std::vector<InputEvent>& events) {
  if (view_.size() < consumed + 3) {
    return Parse::kNeedMore;
  }
  const int code = static_cast<unsigned char>(view_[consumed]) - 32;
  const int column = static_cast<unsigned char>(view_[consumed + 1]) - 32;
  const int row = static_cast<unsigned char>(view_[consumed + 2]) - 32;
  consumed += 3;
  if ((code & 3) == 3 && (code & (32 | 64)) == 0) {
    // Its release does not say which button: all are up.
    const bool wereDown = buttons_ != 0;
    buttons_ = 0;
    reportMouse(code | 32, column, row, false, events);
    events.back().released = wereDown;
  } else {
    reportMouse(code, column, row, false, events);
  }
  return Parse::kDone;
}

void KeyDecoder::reportMouse(int code, int column, int row, bool release,
                             std::vector<InputEvent>& events) {
  if (code & 64) {
    // The wheel: DOS mice had none, so it only moves the window of a small terminal.
    if ((code & 32) == 0 && (code & 3) <= 1 && !release) {
      InputEvent event{.kind = InputEvent::Kind::kWheel};
      event.wheel = (code & 1) ? 1 : -1;
      events.push_back(event);
    }
    return;
  }
  std::uint16_t mask = 0;
  switch (code & 3) {
    case 0:
      mask = 1;
      break;
    case 1:
      mask = 3;  // the middle button stands for both
      break;
    case 2:
      mask = 2;
      break;
    default:
      break;
  }
  InputEvent event{.kind = InputEvent::Kind::kMouse};
  // Cells count from 1; the pointer sits at the cell's centre.
  event.x = static_cast<std::int16_t>(8 * std::clamp(column, 1, 80) - 4);
  event.y = static_cast<std::int16_t>(16 * std::clamp(row, 1, 30) - 8);
  if (code & 32) {
    // Motion: the buttons stay as they are.
  } else if (!release) {
    buttons_ |= mask;
    event.pressed = mask != 0;
  } else {
    buttons_ &= static_cast<std::uint16_t>(~mask);
    event.released = mask != 0;
  }
  event.buttons = buttons_;
  events.push_back(event);
}

KeyDecoder::Parse KeyDecoder::parseSingleShift(std::size_t start, bool alt, std::size_t& consumed,
                                               std::vector<InputEvent>& events) {
  std::string_view b = view_;
  std::size_t i = start;
  int parameter = 0;
  while (i < b.size() && isDigit(b[i])) {
    parameter = std::min(parameter * 10 + (b[i] - '0'), 1000);
    ++i;
  }
  if (i >= b.size()) {
    return Parse::kNeedMore;
  }
  char final = b[i];
  consumed = i + 1;
  int modifiers = (alt ? kAlt : 0) | modifiersFromParameter(parameter);
  if (auto key = letterKey(final)) {
    pushNamed(*key, modifiers, events);
    return Parse::kDone;
  }
  if (auto controlled = rxvtCursorKey(final)) {
    pushNamed(*controlled, modifiers | kControl, events);
    return Parse::kDone;
  }
  if (final == 'M') {
    events.push_back(InputEvent::key(13));  // Enter on the keypad
    return Parse::kDone;
  }
  return Parse::kInvalid;
}

KeyDecoder::Parse KeyDecoder::parseUtf8(std::size_t& consumed, std::vector<InputEvent>& events) {
  auto lead = static_cast<std::uint8_t>(view_[0]);
  std::size_t length = 0;
  char32_t character = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    character = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    character = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    character = lead & 0x07;
  } else {
    consumed = 1;
    return Parse::kInvalid;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= view_.size()) {
      return Parse::kNeedMore;
    }
    auto next = static_cast<std::uint8_t>(view_[i]);
    if ((next & 0xC0) != 0x80) {
      consumed = i;
      return Parse::kInvalid;
    }
    character = (character << 6) | (next & 0x3F);
  }
  consumed = length;
  int code = unicodeToCp437(character);
  if (code >= 0) {
    events.push_back(InputEvent::key(static_cast<std::uint8_t>(code)));
  }
  return Parse::kDone;
}

}  // namespace kv

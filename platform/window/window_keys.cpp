/*
 * Turns SDL key presses and typed text into the input events a DOS program reads. A press is tried
 * against the named keys, then the keys with a control code, then the printable range, and the
 * first group that knows the key ends the search even when it yields no event. A plain printable
 * key gives nothing on its way down, since the same press also arrives as text for textEvents. The
 * two entry points split the work by whether Ctrl or Alt is held, so one press is not delivered
 * twice.
 */
#include "platform/window/window_keys.h"

#include <string_view>

#include "platform/core/cp437.h"
#include "platform/core/shown_text.h"

namespace kv {

namespace {

struct NamedSdlKey {
  SDL_Keycode code;
  NamedKey key;
};

constexpr NamedSdlKey kNamedKeys[] = {
    {SDLK_UP, NamedKey::kUp},         {SDLK_DOWN, NamedKey::kDown},
    {SDLK_RIGHT, NamedKey::kRight},   {SDLK_LEFT, NamedKey::kLeft},
    {SDLK_HOME, NamedKey::kHome},     {SDLK_END, NamedKey::kEnd},
    {SDLK_PAGEUP, NamedKey::kPageUp}, {SDLK_PAGEDOWN, NamedKey::kPageDown},
    {SDLK_INSERT, NamedKey::kInsert}, {SDLK_DELETE, NamedKey::kDelete},
    {SDLK_F1, NamedKey::kF1},         {SDLK_F2, NamedKey::kF2},
    {SDLK_F3, NamedKey::kF3},         {SDLK_F4, NamedKey::kF4},
    {SDLK_F5, NamedKey::kF5},         {SDLK_F6, NamedKey::kF6},
    {SDLK_F7, NamedKey::kF7},         {SDLK_F8, NamedKey::kF8},
    {SDLK_F9, NamedKey::kF9},         {SDLK_F10, NamedKey::kF10},
    {SDLK_F11, NamedKey::kF11},       {SDLK_F12, NamedKey::kF12},
};

int modifiersOf(SDL_Keymod held) {
  return (held & KMOD_SHIFT ? kShift : 0) | (held & KMOD_CTRL ? kControl : 0) |
         (held & KMOD_ALT ? kAlt : 0);
}

// The keys that type a control code of their own.
int controlCode(SDL_Keycode code) {
  switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_ESCAPE:
      return 27;
    case SDLK_TAB:
      return 9;
    case SDLK_BACKSPACE:
      return 8;
    default:
      return -1;
  }
}

}  // namespace

void keyDownEvents(const SDL_Keysym& key, std::vector<InputEvent>& events) {
  const int modifiers = modifiersOf(static_cast<SDL_Keymod>(key.mod));
  for (const NamedSdlKey& named : kNamedKeys) {
    if (named.code == key.sym) {
      // A scan code of 0 stands for a combination without a code: nothing is added, and the return
      // below still keeps the key from the later groups.
      if (const std::uint8_t scan = dosScanCode(named.key, modifiers); scan != 0) {
        events.push_back(InputEvent::extended(scan));
      }
      return;
    }
  }
  if (const int control = controlCode(key.sym); control >= 0) {
    // Tested before Alt, so Tab with both Shift and Alt held also gives 15.
    if (control == 9 && (modifiers & kShift)) {
      events.push_back(InputEvent::extended(15));  // Shift+Tab
    } else if (modifiers & kAlt) {
      if (const std::uint8_t scan = altScanCode(static_cast<std::uint8_t>(control)); scan != 0) {
        events.push_back(InputEvent::extended(scan));
      }
    } else {
      events.push_back(InputEvent::key(static_cast<std::uint8_t>(control)));
    }
    return;
  }
  // SDL numbers the keys that have no character far above 0x7E, so what passes here fits the
  // one-byte cast below.
  if (key.sym < 0x20 || key.sym > 0x7E) {
    return;  // a modifier, or a key DOS had no code for
  }
  const auto character = static_cast<std::uint8_t>(key.sym);
  if (modifiers & kAlt) {
    if (const std::uint8_t scan = altScanCode(character); scan != 0) {
      events.push_back(InputEvent::extended(scan));
    }
  } else if ((modifiers & kControl) && character >= 'a' && character <= 'z') {
    // Ctrl-C and Ctrl-L are the terminal's break and repaint, and so here.
    if (character == 'c') {
      events.push_back({.kind = InputEvent::Kind::kBreak});
    } else if (character == 'l') {
      events.push_back({.kind = InputEvent::Kind::kRepaint});
    } else {
      // Ctrl-A to Ctrl-Z become 1 to 26: 'b' gives 98 - 97 + 1 = 2.
      events.push_back(InputEvent::key(static_cast<std::uint8_t>(character - 'a' + 1)));
    }
  }
}

void textEvents(const char* utf8, SDL_Keymod held, std::vector<InputEvent>& events) {
  if (held & (KMOD_CTRL | KMOD_ALT)) {
    return;
  }
  std::string_view text(utf8);
  while (!text.empty()) {
    // A byte that begins no valid sequence is dropped alone, so the text after it is still read.
    const std::size_t length = validUtf8Length(text);
    if (length == 0) {
      text.remove_prefix(1);
      continue;
    }
    const int code = unicodeToCp437(decodedUtf8(text.substr(0, length)));
    if (code > 0) {
      events.push_back(InputEvent::key(static_cast<std::uint8_t>(code)));
    }
    text.remove_prefix(length);
  }
}

bool isDumpKey(const SDL_Keysym& key) { return key.sym == SDLK_PRINTSCREEN; }

}  // namespace kv

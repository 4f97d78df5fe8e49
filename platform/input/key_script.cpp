/*
 * Turns the text of a key script into the list of events that the machine plays. loadKeyScript
 * picks the source from the environment, reads it, has Parser translate it and copies the events
 * into the shared KeyScript. Parser walks the bytes once: a plain character becomes a key, a
 * character beyond ASCII goes through code page 437, and a name in braces is looked up by named.
 * The first fault stops it and is kept with its byte offset; loadKeyScript then prints it and ends
 * the process, so a script is taken whole or not at all.
 */
#include "platform/input/key_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "platform/core/cp437.h"
#include "platform/core/exit_status.h"
#include "platform/core/shown_text.h"

namespace kv {

namespace {

struct NamedKey {
  std::string_view name;
  ScriptEventKind kind;
  std::uint8_t code;
};

// Names are compared after upperCased, so an entry here must be in capitals to be found. LBRACE is
// needed because a bare { in a script opens a name.
constexpr NamedKey kNamedKeys[] = {
    {"ENTER", ScriptEventKind::Key, 13},
    {"ESC", ScriptEventKind::Key, 27},
    {"TAB", ScriptEventKind::Key, 9},
    {"BKSP", ScriptEventKind::Key, 8},
    {"SPACE", ScriptEventKind::Key, 32},
    {"LBRACE", ScriptEventKind::Key, '{'},
    {"CTRL-C", ScriptEventKind::Key, 3},
    {"UP", ScriptEventKind::ExtendedKey, 72},
    {"DOWN", ScriptEventKind::ExtendedKey, 80},
    {"LEFT", ScriptEventKind::ExtendedKey, 75},
    {"RIGHT", ScriptEventKind::ExtendedKey, 77},
    {"PGUP", ScriptEventKind::ExtendedKey, 73},
    {"PGDN", ScriptEventKind::ExtendedKey, 81},
    {"HOME", ScriptEventKind::ExtendedKey, 71},
    {"END", ScriptEventKind::ExtendedKey, 79},
    {"INS", ScriptEventKind::ExtendedKey, 82},
    {"DEL", ScriptEventKind::ExtendedKey, 83},
};

struct NamedButtons {
  std::string_view name;
  std::uint8_t buttons;
};

// The buttons are bits, 1 left and 2 right, so BOTH is 3.
constexpr NamedButtons kClicks[] = {{"CLICK", 1}, {"RCLICK", 2}, {"BOTH", 3}};

// The message for a bad mouse event in named spells out both limits; change them together.
constexpr int kMaxRow = 30;
constexpr int kMaxColumn = 80;
constexpr std::size_t kMaxShownText = 40;

// Alt with a letter gives that letter key's scan code; the three letter rows
// of the PC keyboard start at 16 (Q), 30 (A) and 44 (Z).
std::optional<std::uint8_t> altScanCode(char letter) {
  constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr std::uint8_t firstCodes[] = {16, 30, 44};
  for (int row = 0; row < 3; ++row) {
    // The place in the row is added to the row's first code: S is at 1 in the second row, so 30 +
    // 1 gives 31. The rows hold capitals only, so the letter must be upper-cased before.
    std::size_t at = rows[row].find(letter);
    if (at != std::string_view::npos) {
      return static_cast<std::uint8_t>(firstCodes[row] + at);
    }
  }
  return std::nullopt;
}

// F1 to F10 are scan codes 59 to 68.
std::optional<std::uint8_t> functionKeyScanCode(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') {
    return std::nullopt;
  }
  int number = 0;
  for (char digit : name.substr(1)) {
    if (!std::isdigit(static_cast<unsigned char>(digit))) {
      return std::nullopt;
    }
    number = number * 10 + (digit - '0');
  }
  // A leading zero is refused, unlike in smallNumber: F01 and F0 are no keys, while F10 passes and
  // gives 58 + 10 = 68.
  if (name[1] == '0' || number < 1 || number > 10) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(58 + number);
}

// A number by its value, leading zeros and all; past 999 it only says how large.
std::optional<int> smallNumber(std::string_view word) {
  constexpr int kLarge = 1000;
  if (word.empty()) {
    return std::nullopt;
  }
  int value = 0;
  for (char digit : word) {
    if (!std::isdigit(static_cast<unsigned char>(digit))) {
      return std::nullopt;
    }
    // The cap keeps a long row of digits from overflowing int: 99999 stops at 1000 on its fourth
    // digit and stays there, well above the largest row or column.
    value = std::min(value * 10 + (digit - '0'), kLarge);
  }
  return value;
}

std::string upperCased(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // toupper is undefined for negative values other than EOF, which a plain char above 127 can
    // be; hence the cast to unsigned char.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return result;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The words are views into text and are valid only as long as its characters are. Runs of blanks
// count as one gap, and blanks at either end yield no empty word.
std::vector<std::string_view> blankSeparatedWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && isBlank(text[at])) {
      ++at;
    }
    std::size_t start = at;
    while (at < text.size() && !isBlank(text[at])) {
      ++at;
    }
    if (at > start) {
      words.push_back(text.substr(start, at - start));
    }
  }
  return words;
}

// The offending text as a message shows it.
std::string shown(std::string_view text) { return shownText(text.substr(0, kMaxShownText)); }

// Works with one position, at, which each branch moves past what it has consumed. A helper that
// fails has already filled error_, so its callers just pass the false on. The script must outlive
// the parser, which holds only a view of it.
class Parser {
 public:
  Parser(std::string_view script, std::vector<ScriptEvent>& events, KeyScriptError& error)
      : script_(script), events_(events), error_(error) {}

  // On failure events_ keeps what came before the fault; use it only when the result is true.
  bool run() {
    events_.clear();
    std::size_t at = 0;
    while (at < script_.size()) {
      unsigned char c = static_cast<unsigned char>(script_[at]);
      bool ok = true;
      if (at >= kMaxScriptBytes) {
        ok =
            fail(at, 1,
                 "longer than a key script may be (" + std::to_string(kMaxScriptBytes) + " bytes)");
      } else if (c == '{') {
        ok = braced(at);
      } else if (c == '\n' || c == '\r') {
        // Line breaks only lay a script out; Enter is {ENTER}.
        ++at;
      } else if (c == 0) {
        ok = fail(at, 1, "a NUL byte is no key");
      } else if (c < 0x80) {
        // The event takes its offset before at moves on, so a later message can point at the
        // character itself.
        ok = add({ScriptEventKind::Key, c, 0, 0, offset(at)}, at);
        ++at;
      } else {
        ok = nonAscii(at);
      }
      if (!ok) {
        return false;
      }
    }
    return true;
  }

 private:
  std::uint32_t offset(std::size_t at) const { return static_cast<std::uint32_t>(at); }

  // Returns false so that a caller can record the fault and leave in one statement. The text is
  // copied into error_, so it does not depend on the script staying alive.
  bool fail(std::size_t at, std::size_t length, std::string problem) {
    error_.offset = at;
    error_.problem = std::move(problem);
    error_.text = shown(script_.substr(at, length));
    return false;
  }

  bool add(const ScriptEvent& event, std::size_t at) {
    // This limit is also what keeps the copy in loadKeyScript inside the fixed array of the shared
    // script.
    if (events_.size() >= kScriptCapacity) {
      return fail(
          at, 1,
          "more events than a key script may hold (" + std::to_string(kScriptCapacity) + ")");
    }
    events_.push_back(event);
    return true;
  }

  // A character of several bytes makes one event, and at then skips all its bytes. A failure
  // leaves at where it was.
  bool nonAscii(std::size_t& at) {
    std::size_t length = validUtf8Length(script_.substr(at));
    if (length == 0) {
      return fail(at, 1, "not UTF-8 text");
    }
    int code = unicodeToCp437(decodedUtf8(script_.substr(at, length)));
    if (code < 0) {
      return fail(at, length, "no code page 437 key for this character");
    }
    if (!add({ScriptEventKind::Key, static_cast<std::uint8_t>(code), 0, 0, offset(at)}, at)) {
      return false;
    }
    at += length;
    return true;
  }

  // A {NAME ...} at at; moves at past its closing brace.
  bool braced(std::size_t& at) {
    std::size_t end = at + 1;
    // Stopping at a second { or a line break keeps a forgotten } from swallowing the names after
    // it: "{UP{DOWN}" fails at byte 0 and shows "{UP".
    while (end < script_.size() && script_[end] != '}' && script_[end] != '{' &&
           script_[end] != '\n' && script_[end] != '\r') {
      ++end;
    }
    if (end >= script_.size() || script_[end] != '}') {
      return fail(at, end - at, "{ without its closing }");
    }
    // Counts both braces: for "{UP}" at 0, end is 3 and length 4, while the words come from the
    // two characters between.
    std::size_t length = end + 1 - at;
    std::vector<std::string_view> words = blankSeparatedWords(script_.substr(at + 1, end - at - 1));
    if (words.empty()) {
      return fail(at, length, "no key name between the braces");
    }
    std::optional<ScriptEvent> event = named(words, at);
    if (!event) {
      return false;
    }
    if (!add(*event, at)) {
      return false;
    }
    at = end + 1;
    return true;
  }

  // words must hold at least the name; braced has made sure of that, and that a } follows at, so
  // the find below succeeds.
  std::optional<ScriptEvent> named(const std::vector<std::string_view>& words, std::size_t at) {
    std::size_t length = script_.find('}', at) + 1 - at;
    std::string name = upperCased(words[0]);
    std::size_t arguments = words.size() - 1;
    // Records the fault and gives back the empty optional, by which braced knows that error_ is
    // filled.
    auto reject = [&](const char* problem) -> std::optional<ScriptEvent> {
      fail(at, length, problem);
      return std::nullopt;
    };
    auto plain = [&](ScriptEventKind kind, std::uint8_t code) -> std::optional<ScriptEvent> {
      if (arguments != 0) {
        return reject("this key takes nothing after its name");
      }
      return ScriptEvent{kind, code, 0, 0, offset(at)};
    };

    for (const NamedKey& key : kNamedKeys) {
      if (name == key.name) {
        return plain(key.kind, key.code);
      }
    }
    if (std::optional<std::uint8_t> scan = functionKeyScanCode(name)) {
      return plain(ScriptEventKind::ExtendedKey, *scan);
    }
    // Five characters are ALT- and one more. If that one is not a letter, as in ALT-1, the name
    // falls through to the unknown key message.
    if (name.size() == 5 && name.starts_with("ALT-")) {
      if (std::optional<std::uint8_t> scan = altScanCode(name[4])) {
        return plain(ScriptEventKind::ExtendedKey, *scan);
      }
    }
    if (name == "DUMP") {
      return plain(ScriptEventKind::Dump, 0);
    }
    if (name == "SWAP") {
      // The number of arguments is tested before words[1] or words[2] is touched, since indexing
      // past the end of a vector is undefined.
      std::string drive = arguments == 1 || arguments == 2 ? upperCased(words[1]) : "";
      bool back = arguments == 2 && upperCased(words[2]) == "BACK";
      if (drive.size() != 1 || drive[0] < 'A' || drive[0] > 'Z' || (arguments == 2 && !back)) {
        return reject("{SWAP} takes one drive letter, A to Z, and BACK for the way back");
      }
      // Drives count from 1, so "{swap b back}" becomes SwapBack with code 2.
      return ScriptEvent{back ? ScriptEventKind::SwapBack : ScriptEventKind::Swap,
                         static_cast<std::uint8_t>(drive[0] - 'A' + 1), 0, 0, offset(at)};
    }
    bool isMove = name == "MOVE";
    const auto click = std::find_if(std::begin(kClicks), std::end(kClicks),
                                    [&](const NamedButtons& each) { return name == each.name; });
    if (isMove || click != std::end(kClicks)) {
      // Anything but two arguments leaves row and column empty and is rejected below with the same
      // message as a number out of range.
      std::optional<int> row = arguments == 2 ? smallNumber(words[1]) : std::nullopt;
      std::optional<int> column = arguments == 2 ? smallNumber(words[2]) : std::nullopt;
      if (!row || !column || *row < 1 || *row > kMaxRow || *column < 1 || *column > kMaxColumn) {
        return reject("a mouse event takes a row 1 to 30 and a column 1 to 80");
      }
      // The range check above makes the narrowing to a byte lossless. "{CLICK 05 10}" gives button
      // 1 at row 5, column 10.
      return ScriptEvent{isMove ? ScriptEventKind::Move : ScriptEventKind::Click,
                         static_cast<std::uint8_t>(isMove ? 0 : click->buttons),
                         static_cast<std::uint8_t>(*row), static_cast<std::uint8_t>(*column),
                         offset(at)};
    }
    return reject("unknown key name");
  }

  std::string_view script_;
  std::vector<ScriptEvent>& events_;
  KeyScriptError& error_;
};

// Zero, or the error number of what went wrong. Reading stops one byte past the
// longest script, so the parser can tell a script too long (/dev/zero is endless).
int readScriptFile(const char* path, std::string& contents) {
  // The stream is closed on each way out; unique_ptr does not call fclose for a null pointer.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(path, "rb"), std::fclose);
  if (!stream) {
    return errno;
  }
  char block[4096];
  std::size_t count;
  // The size is tested before each block, so contents can pass the limit by up to one block, never
  // more.
  while (contents.size() <= kMaxScriptBytes &&
         (count = std::fread(block, 1, sizeof block, stream.get())) > 0) {
    contents.append(block, count);
  }
  // The result is worked out before the stream's destructor runs, so closing it cannot change the
  // errno returned.
  return std::ferror(stream.get()) ? errno : 0;
}

[[noreturn]] void refuseScript(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kExitBadSetup);
}

}  // namespace

bool parseKeyScript(std::string_view script, std::vector<ScriptEvent>& events,
                    KeyScriptError& error) {
  return Parser(script, events, error).run();
}

// The name that messages give the script: the file's path when KV_KEYS_FILE is set, otherwise the
// variable KV_KEYS.
std::string keyScriptSource() {
  const char* file = std::getenv("KV_KEYS_FILE");
  return file != nullptr ? shownText(file) : std::string("KV_KEYS");
}

void loadKeyScript(KeyScript& script) {
  // Cleared before anything else, so a machine without a script has present at 0;
  // standardInputIsStream depends on that.
  script.present = 0;
  script.length = 0;
  script.position = 0;
  script.releasePending = 0;
  const char* text = std::getenv("KV_KEYS");
  const char* file = std::getenv("KV_KEYS_FILE");
  if (text == nullptr && file == nullptr) {
    return;
  }
  // Neither variable takes precedence: with both set the process ends with kExitBadSetup before
  // reading either.
  if (text != nullptr && file != nullptr) {
    refuseScript("KV_KEYS and KV_KEYS_FILE are both set: give the key script in one of them");
  }
  std::string contents;
  if (file != nullptr) {
    if (int error = readScriptFile(file, contents); error != 0) {
      refuseScript("KV_KEYS_FILE: cannot read " + shownText(file) + ": " + std::strerror(error));
    }
  } else {
    contents = text;
  }
  // Parsed into a list of its own first, so the shared script receives events only once the whole
  // text has proved well formed.
  std::vector<ScriptEvent> events;
  KeyScriptError error;
  if (!parseKeyScript(contents, events, error)) {
    refuseScript(keyScriptSource() + ": malformed key script at byte " +
                 std::to_string(error.offset) + ": " + error.problem + ": " + error.text);
  }
  std::copy(events.begin(), events.end(), script.events);
  script.length = static_cast<std::uint32_t>(events.size());
  // An empty script also counts as present, with length 0: the keys are then scripted, and there
  // are none.
  script.present = 1;
}

}  // namespace kv

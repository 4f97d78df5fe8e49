// First: it brings the run-time header in before the host's.
#include "tests/platform/input/input_test_support.h"
// Everything else.
#include <string>
#include <vector>

#include "platform/input/key_script.h"
#include "tests/support/test_names.h"

namespace {

using inputtest::InputTest;

// The DOS codes getch gives for the whole script, read until it is used up.
std::vector<int> codesOf(kv::InputState& input) {
  // Reading must stop at the last code, since getch on a used-up script ends the process with
  // status 3. The position test keeps the loop going while events are left, and kbhit catches a
  // code still waiting after the last event was taken, such as the second code of an extended key.
  std::vector<int> codes;
  while (input.script.position < input.script.length || dos::kbhit()) {
    codes.push_back(dos::getch());
  }
  return codes;
}

// One script and the full list of codes it must give; an extended key counts as two codes in the
// list.
struct NamedKeyCase {
  std::string script;
  std::vector<int> codes;
};

// gtest finds this by argument lookup, so a failure shows the script itself.
void PrintTo(const NamedKeyCase& each, std::ostream* out) { *out << each.script; }

// One test body serves several suites below, each covering a family of keys.
class KeyNames : public InputTest, public ::testing::WithParamInterface<NamedKeyCase> {};

TEST_P(KeyNames, TypeTheirDosCodes) {
  kv::InputState& input = startMachine(GetParam().script);
  // The whole sequence is compared, so a code too many or too few fails as well as a wrong one.
  EXPECT_EQ(codesOf(input), GetParam().codes) << GetParam().script;
}

// An opening brace starts a key name, so typing one takes {LBRACE}. A closing brace outside a name
// stands for itself, as in a}b}, which gives four codes.
INSTANTIATE_TEST_SUITE_P(
    PlainAndControlKeys, KeyNames,
    ::testing::Values(NamedKeyCase{"{ENTER}", {13}}, NamedKeyCase{"{ESC}", {27}},
                      NamedKeyCase{"{TAB}", {9}}, NamedKeyCase{"{BKSP}", {8}},
                      NamedKeyCase{"{CTRL-C}", {3}}, NamedKeyCase{"{SPACE}", {32}},
                      NamedKeyCase{"{LBRACE}", {'{'}},
                      NamedKeyCase{"aZ9 ~", {'a', 'Z', '9', ' ', '~'}}, NamedKeyCase{"\t", {9}},
                      NamedKeyCase{"}", {'}'}}, NamedKeyCase{"a}b}", {'a', '}', 'b', '}'}}),
    kvtest::PrintedName());

// Keys without a character come as two codes, a 0 and then the scan code, so {UP} takes two getch
// calls: 0, then 72.
INSTANTIATE_TEST_SUITE_P(
    CursorKeys, KeyNames,
    ::testing::Values(NamedKeyCase{"{UP}", {0, 72}}, NamedKeyCase{"{DOWN}", {0, 80}},
                      NamedKeyCase{"{LEFT}", {0, 75}}, NamedKeyCase{"{RIGHT}", {0, 77}},
                      NamedKeyCase{"{PGUP}", {0, 73}}, NamedKeyCase{"{PGDN}", {0, 81}},
                      NamedKeyCase{"{HOME}", {0, 71}}, NamedKeyCase{"{END}", {0, 79}},
                      NamedKeyCase{"{INS}", {0, 82}}, NamedKeyCase{"{DEL}", {0, 83}}),
    kvtest::PrintedName());

// The second code is 58 plus the key's number: F1 gives 59 and F10 gives 68.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, KeyNames,
    ::testing::Values(NamedKeyCase{"{F1}", {0, 59}}, NamedKeyCase{"{F2}", {0, 60}},
                      NamedKeyCase{"{F3}", {0, 61}}, NamedKeyCase{"{F4}", {0, 62}},
                      NamedKeyCase{"{F5}", {0, 63}}, NamedKeyCase{"{F6}", {0, 64}},
                      NamedKeyCase{"{F7}", {0, 65}}, NamedKeyCase{"{F8}", {0, 66}},
                      NamedKeyCase{"{F9}", {0, 67}}, NamedKeyCase{"{F10}", {0, 68}}),
    kvtest::PrintedName());

// The Alt scan codes of the PC keyboard, letter by letter.
std::vector<NamedKeyCase> altKeys() {
  // The codes follow the rows of the keyboard, not the alphabet: Q to P run from 16 to 25, A to L
  // from 30 to 38, and Z to M from 44 to 50.
  const std::vector<std::pair<char, int>> scanCodes = {
      {'A', 30}, {'B', 48}, {'C', 46}, {'D', 32}, {'E', 18}, {'F', 33}, {'G', 34},
      {'H', 35}, {'I', 23}, {'J', 36}, {'K', 37}, {'L', 38}, {'M', 50}, {'N', 49},
      {'O', 24}, {'P', 25}, {'Q', 16}, {'R', 19}, {'S', 31}, {'T', 20}, {'U', 22},
      {'V', 47}, {'W', 17}, {'X', 45}, {'Y', 21}, {'Z', 44}};
  std::vector<NamedKeyCase> cases;
  for (auto [letter, scan] : scanCodes) {
    // Each letter becomes a script such as {ALT-A} with the codes 0 and 30.
    cases.push_back({std::string("{ALT-") + letter + "}", {0, scan}});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AltLetters, KeyNames, ::testing::ValuesIn(altKeys()),
                         kvtest::PrintedName());

// Names in any case, blanks inside the braces, line breaks between keys, and
// UTF-8 text as its code page 437 key.
INSTANTIATE_TEST_SUITE_P(
    Layout, KeyNames,
    ::testing::Values(NamedKeyCase{"{enter}{Esc}{alt-d}{f10}", {13, 27, 0, 32, 0, 68}},
                      NamedKeyCase{"{ ENTER }{\tUP\t}", {13, 0, 72}},
                      NamedKeyCase{"a\nb\r\nc\r", {'a', 'b', 'c'}},
                      NamedKeyCase{"é│░ü£ß■\u00a0",
                                   {0x82, 0xB3, 0xB0, 0x81, 0x9C, 0xE1, 0xFE, 0xFF}},
                      NamedKeyCase{"Ç ÿ", {0x80, ' ', 0x98}}),
    kvtest::PrintedName());

// Mouse, swap and dump events never come out of getch, so the parser is called directly and its
// events are compared field by field.
TEST(KeyScriptParser, MouseEventsCarryTheirCellAndButtons) {
  std::vector<kv::ScriptEvent> events;
  kv::KeyScriptError error;
  ASSERT_TRUE(
      kv::parseKeyScript("{CLICK 3 5}{rclick  30\t80}{BOTH 1 1}{MOVE 12 40}{SWAP b}{DUMP}"
                         "{CLICK 0003 005}{swap a back}",
                         events, error))
      << error.problem;
  // The code is the button set for a click (1 left, 2 right, 3 both) and the drive's number for a
  // swap (A is 1, B is 2). Fields that an event does not use are 0.
  struct Expected {
    kv::ScriptEventKind kind;
    int code, row, column, offset;
  };
  // Offsets are the byte positions of the opening braces. {CLICK 3 5} is 11 bytes long, so the
  // next event starts at 11; that one has two blanks and a tab and is 15 bytes long, so {BOTH 1 1}
  // starts at 26.
  const std::vector<Expected> expected = {
      {kv::ScriptEventKind::Click, 1, 3, 5, 0},    {kv::ScriptEventKind::Click, 2, 30, 80, 11},
      {kv::ScriptEventKind::Click, 3, 1, 1, 26},   {kv::ScriptEventKind::Move, 0, 12, 40, 36},
      {kv::ScriptEventKind::Swap, 2, 0, 0, 48},    {kv::ScriptEventKind::Dump, 0, 0, 0, 56},
      {kv::ScriptEventKind::Click, 1, 3, 5, 62},  // numbers go by their value
      {kv::ScriptEventKind::SwapBack, 1, 0, 0, 78}};
  // Must hold before the loop, which indexes the parsed events by the expected count.
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(events[i].kind, expected[i].kind) << i;
    EXPECT_EQ(events[i].code, expected[i].code) << i;
    EXPECT_EQ(events[i].row, expected[i].row) << i;
    EXPECT_EQ(events[i].column, expected[i].column) << i;
    EXPECT_EQ(events[i].offset, static_cast<unsigned>(expected[i].offset)) << i;
  }
}

// A script that must be refused, with what the error has to say. The offset counts bytes and
// points at the opening brace of a bad event or at the first byte of bad text: ab{FOO} fails at 2.
struct MalformedCase {
  std::string script;
  std::size_t offset;
  const char* problem;  // part of the problem's wording
  const char* text;     // the offending text as reported
};

// Cut to 40 bytes because two of the scripts run to many thousands of bytes. PrintToString also
// escapes the bytes that are not printable.
void PrintTo(const MalformedCase& each, std::ostream* out) {
  *out << ::testing::PrintToString(each.script.substr(0, 40));
}

class MalformedScripts : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedScripts, AreRefusedAtTheirFirstFault) {
  std::vector<kv::ScriptEvent> events;
  kv::KeyScriptError error;
  // The error is looked at only after a refusal, hence the assertion rather than an expectation.
  ASSERT_FALSE(kv::parseKeyScript(GetParam().script, events, error));
  EXPECT_EQ(error.offset, GetParam().offset);
  // Only part of the wording is matched, while the offset and the reported text must be exact.
  EXPECT_NE(error.problem.find(GetParam().problem), std::string::npos) << error.problem;
  EXPECT_EQ(error.text, GetParam().text);
}

// An unclosed name is reported up to the next opening brace or line break, so x{A{ENTER} gives {A
// at byte 1. Numbers are judged by value: 0031 is 31 and over the last row, and a number too big
// for an int is out of range as well. Bad bytes inside braces make an unknown name, not bad UTF-8.
// The last two cases pass the limits on bytes and on events by one; the first of them has a single
// key, so there it is the length that counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedScripts,
    ::testing::Values(MalformedCase{"ab{FOO}", 2, "unknown key name", "{FOO}"},
                      MalformedCase{"{ALT-1}", 0, "unknown key name", "{ALT-1}"},
                      MalformedCase{"{ALT-}", 0, "unknown key name", "{ALT-}"},
                      MalformedCase{"{F0}", 0, "unknown key name", "{F0}"},
                      MalformedCase{"{F11}", 0, "unknown key name", "{F11}"},
                      MalformedCase{"{F01}", 0, "unknown key name", "{F01}"},
                      MalformedCase{"{ENTER", 0, "closing }", "{ENTER"},
                      MalformedCase{"x{A{ENTER}", 1, "closing }", "{A"},
                      MalformedCase{"{ENT\nER}", 0, "closing }", "{ENT"},
                      MalformedCase{"{}", 0, "no key name", "{}"},
                      MalformedCase{"{ \t }", 0, "no key name", "{ \\x09 }"},
                      MalformedCase{"{ENTER 1}", 0, "nothing after its name", "{ENTER 1}"},
                      MalformedCase{"{DUMP now}", 0, "nothing after its name", "{DUMP now}"},
                      MalformedCase{"{CLICK 1}", 0, "row 1 to 30", "{CLICK 1}"},
                      MalformedCase{"{CLICK 1 2 3}", 0, "row 1 to 30", "{CLICK 1 2 3}"},
                      MalformedCase{"{CLICK 0 1}", 0, "row 1 to 30", "{CLICK 0 1}"},
                      MalformedCase{"{RCLICK 31 1}", 0, "row 1 to 30", "{RCLICK 31 1}"},
                      MalformedCase{"{BOTH 1 81}", 0, "column 1 to 80", "{BOTH 1 81}"},
                      MalformedCase{"{MOVE a b}", 0, "row 1 to 30", "{MOVE a b}"},
                      MalformedCase{"{MOVE 99999999999 1}", 0, "row 1 to 30",
                                    "{MOVE 99999999999 1}"},
                      MalformedCase{"{SWAP}", 0, "drive letter", "{SWAP}"},
                      MalformedCase{"{SWAP 1}", 0, "drive letter", "{SWAP 1}"},
                      MalformedCase{"{SWAP AB}", 0, "drive letter", "{SWAP AB}"},
                      MalformedCase{"{SWAP A B}", 0, "drive letter", "{SWAP A B}"},
                      MalformedCase{"ok\xC3", 2, "not UTF-8", "\\xC3"},
                      MalformedCase{"\xFF", 0, "not UTF-8", "\\xFF"},
                      MalformedCase{"\xC3(", 0, "not UTF-8", "\\xC3"},
                      MalformedCase{"\xE2\x94", 0, "not UTF-8", "\\xE2"},
                      MalformedCase{"a€", 1, "code page 437", "€"},
                      MalformedCase{"☺", 0, "code page 437", "☺"},
                      MalformedCase{"\xE0\x81\x81", 0, "not UTF-8", "\\xE0"},
                      MalformedCase{"\xED\xA0\x80", 0, "not UTF-8", "\\xED"},
                      MalformedCase{std::string("a\0b", 3), 1, "NUL", "\\x00"},
                      MalformedCase{"{MOVE 0031 1}", 0, "row 1 to 30", "{MOVE 0031 1}"},
                      MalformedCase{"{FOO\x9B}", 0, "unknown key name", "{FOO\\x9B}"},
                      MalformedCase{"\xC2\x9B", 0, "code page 437", "\\xC2\\x9B"},
                      MalformedCase{std::string(kv::kMaxScriptBytes, '\n') + "a",
                                    kv::kMaxScriptBytes, "longer than a key script", "a"},
                      MalformedCase{std::string(kv::kScriptCapacity, 'a') + "{ENTER}",
                                    kv::kScriptCapacity, "65536", "{"}),
    kvtest::PrintedName());

TEST(KeyScriptParser, HoldsAsManyEventsAsTheMachineDoes) {
  std::vector<kv::ScriptEvent> events;
  kv::KeyScriptError error;
  // Exactly the capacity is accepted here; the last malformed case above shows that one event more
  // is refused. The two line breaks make the text longer than the capacity in bytes without adding
  // an event.
  std::string script(kv::kScriptCapacity, 'a');
  script += "\n\n";  // line breaks are no events
  EXPECT_TRUE(kv::parseKeyScript(script, events, error)) << error.problem;
  EXPECT_EQ(events.size(), kv::kScriptCapacity);
}

// A file is read no further than the longest script: an endless one is refused.
TEST_F(InputTest, ScriptFileBeyondTheLongestScriptIsRefused) {
  // mkstemp writes the real name over the X's, so the path has to be a writable array.
  char path[] = "/tmp/kvkeysXXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  // Line breaks are valid and make no events, so neither a bad character nor the event limit can
  // be the reason for the refusal. The expected message names byte 4194304, the limit itself,
  // though the file goes on for ten bytes more.
  const std::string lines(kv::kMaxScriptBytes + 10, '\n');
  ASSERT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ::close(fd);
  // The messages spell the offsets out as text, so the second one has to change if kMaxScriptBytes
  // does.
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"/dev/zero", "malformed key script at byte 0: a NUL byte"},
      {path, "malformed key script at byte 4194304: longer than a key script may be"},
  };
  for (const auto& c : cases) {
    // The block runs in a child process, so its environment and its machine do not reach this one.
    // Making the machine is what reads the file; exit(0) is reached only if the script was
    // accepted, and then fails the expected status 2. The message is matched against standard
    // error.
    EXPECT_EXIT(
        {
          kv::Machine::resetForTesting();
          inputtest::clearInputEnvironment();
          ::setenv("KV_KEYS_FILE", c.file, 1);
          kv::machine();
          std::exit(0);
        },
        ::testing::ExitedWithCode(2), c.message)
        << c.file;
  }
  ::unlink(path);
}

TEST_F(InputTest, ScriptFileIsReadLikeTheVariable) {
  char path[] = "/tmp/kvkeysXXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  // The line breaks after {F2} and at the end are layout, so four codes come out: a, the pair 0
  // and 60, and 13.
  const std::string script = "a{F2}\n{ENTER}\n";
  ASSERT_EQ(::write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  ::close(fd);
  // startMachine is no use here: it sets KV_KEYS, and a machine refuses to start with both
  // variables set. The old machine has to go first, and the variable has to be set before
  // kv::machine() makes the new one.
  kv::Machine::resetForTesting();
  inputtest::clearInputEnvironment();
  ::setenv("KV_KEYS_FILE", path, 1);
  kv::InputState& input = kv::machine().input;
  EXPECT_EQ(codesOf(input), (std::vector<int>{'a', 0, 60, 13}));
  ::unlink(path);
}

}  // namespace

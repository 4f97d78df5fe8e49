/*
 * Feeds the decoder the bytes that terminals send and checks the events that come out: DOS key
 * codes, mouse positions and buttons, wheel steps, and the break and repaint keys. The decoder
 * keeps state between feeds, both the unfinished sequence and the mouse buttons held, so each case
 * starts with a new one. An ESC may be a key or the start of a sequence; flush stands for the
 * pause that settles it. The last test passes decoded keys on to the functions that pick a
 * diskette drive.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/machine_keys.h"
#include "tests/support/test_names.h"

namespace kv {
namespace {

// The DOS codes the events carry, in order, as the program reads them.
std::vector<int> codesOf(const std::vector<InputEvent>& events) {
  std::vector<int> codes;
  for (const InputEvent& event : events) {
    if (event.kind != InputEvent::Kind::kKey) continue;
    for (int i = 0; i < event.length; ++i) {
      // An extended key has two codes, and the first is reported as 0 whatever the event stores
      // there. Up thus gives 0, 72, while a plain letter gives its one code.
      codes.push_back(event.length == 2 && i == 0 ? 0 : event.codes[i]);
    }
  }
  return codes;
}

std::vector<int> decodeWhole(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  decoder.feed(bytes, events);
  decoder.flush(events);
  return codesOf(events);
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<int> codes;
};

class KeySequences : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeySequences, DecodeToDosCodes) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(decodeWhole(c.bytes), c.codes) << c.name;
  // Split anywhere, the same keys come out.
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  // Flushing after each byte would break up the sequences, so it is done once, at the end.
  for (char byte : c.bytes) decoder.feed(&byte, 1, events);
  decoder.flush(events);
  EXPECT_EQ(codesOf(events), c.codes) << c.name << " fed byte by byte";
}

// Extended keys are a 0 and a scan code. In xterm's form the number after the semicolon is 1 plus
// the modifiers (Shift 1, Alt 2, Ctrl 4, Meta 8), so 5 means Ctrl. F1 to F10 are 59 to 68, with 25
// added for Shift, 35 for Ctrl and 45 for Alt: Ctrl+F10 is 68 + 35 = 103. Strings such as "\x1b"
// "1" are split because a hex escape would take the digit or letter after it as its own.
const KeyCase kKeyCases[] = {
    {"plain letter", "a", {'a'}},
    {"enter as CR", "\r", {13}},
    {"enter as LF", "\n", {13}},
    {"backspace DEL", "\x7f", {8}},
    {"backspace BS", "\b", {8}},
    {"tab", "\t", {9}},
    {"lone escape", "\x1b", {27}},
    {"xterm up", "\x1b[A", {0, 72}},
    {"xterm down", "\x1b[B", {0, 80}},
    {"xterm right", "\x1b[C", {0, 77}},
    {"xterm left", "\x1b[D", {0, 75}},
    {"xterm home", "\x1b[H", {0, 71}},
    {"xterm end", "\x1b[F", {0, 79}},
    {"application up", "\x1bOA", {0, 72}},
    {"application home", "\x1bOH", {0, 71}},
    {"vt220 home", "\x1b[1~", {0, 71}},
    {"vt220 insert", "\x1b[2~", {0, 82}},
    {"vt220 delete", "\x1b[3~", {0, 83}},
    {"vt220 end", "\x1b[4~", {0, 79}},
    {"page up", "\x1b[5~", {0, 73}},
    {"page down", "\x1b[6~", {0, 81}},
    {"rxvt home", "\x1b[7~", {0, 71}},
    {"rxvt end", "\x1b[8~", {0, 79}},
    {"xterm F1", "\x1bOP", {0, 59}},
    {"xterm F2", "\x1bOQ", {0, 60}},
    {"xterm F4", "\x1bOS", {0, 62}},
    {"vt220 F1", "\x1b[11~", {0, 59}},
    {"vt220 F2", "\x1b[12~", {0, 60}},
    {"linux F1", "\x1b[[A", {0, 59}},
    {"linux F5", "\x1b[[E", {0, 63}},
    {"F5", "\x1b[15~", {0, 63}},
    {"F6", "\x1b[17~", {0, 64}},
    {"F10", "\x1b[21~", {0, 68}},
    {"F11", "\x1b[23~", {0, 133}},
    {"F12", "\x1b[24~", {0, 134}},
    {"shift F1 xterm", "\x1b[1;2P", {0, 84}},
    {"ctrl F1 xterm", "\x1b[1;5P", {0, 94}},
    {"alt F1 xterm", "\x1b[1;3P", {0, 104}},
    {"old xterm shift F2", "\x1bO2Q", {0, 85}},
    {"shift F5", "\x1b[15;2~", {0, 88}},
    {"ctrl F10", "\x1b[21;5~", {0, 103}},
    {"alt F10", "\x1b[21;3~", {0, 113}},
    {"meta counts as alt", "\x1b[21;9~", {0, 113}},
    {"shift F11", "\x1b[23;2~", {0, 135}},
    {"shift F12", "\x1b[24;2~", {0, 136}},
    {"ctrl F11", "\x1b[23;5~", {0, 137}},
    {"ctrl F12", "\x1b[24;5~", {0, 138}},
    {"alt F11", "\x1b[23;3~", {0, 139}},
    {"alt F12", "\x1b[24;3~", {0, 140}},
    {"rxvt shift F3", "\x1b[25~", {0, 86}},
    {"rxvt shift F10", "\x1b[34~", {0, 93}},
    {"rxvt ctrl F2", "\x1b[12^", {0, 95}},
    {"rxvt shift F12", "\x1b[24$", {0, 136}},
    {"rxvt ctrl page up", "\x1b[5^", {0, 132}},
    {"rxvt ctrl left", "\x1bOd", {0, 115}},
    {"rxvt shift up is up", "\x1b[a", {0, 72}},
    {"rxvt alt up", "\x1b\x1b[A", {0, 152}},
    {"ctrl left", "\x1b[1;5D", {0, 115}},
    {"ctrl right", "\x1b[1;5C", {0, 116}},
    {"ctrl home", "\x1b[1;5H", {0, 119}},
    {"ctrl end", "\x1b[1;5F", {0, 117}},
    {"ctrl page up", "\x1b[5;5~", {0, 132}},
    {"ctrl page down", "\x1b[6;5~", {0, 118}},
    {"shift arrow is the arrow", "\x1b[1;2A", {0, 72}},
    {"alt delete", "\x1b[3;3~", {0, 163}},
    {"shift tab", "\x1b[Z", {0, 15}},
    {"alt x", "\x1bx", {0, 45}},
    {"alt X", "\x1bX", {0, 45}},
    {"alt q", "\x1bq", {0, 16}},
    {"alt m", "\x1bm", {0, 50}},
    {"alt 1",
     "\x1b"
     "1",
     {0, 120}},
    {"alt 0",
     "\x1b"
     "0",
     {0, 129}},
    {"alt backspace", "\x1b\x7f", {0, 14}},
    {"escape then a key DOS had no alt for", "\x1b!", {27, '!'}},
    {"escape escape", "\x1b\x1b", {27, 27}},
    {"keys around a sequence", "a\x1b[Ab", {'a', 0, 72, 'b'}},
    {"utf-8 e acute", "\xc3\xa9", {130}},
    {"utf-8 box corner", "\xe2\x94\x8c", {218}},
    {"utf-8 pound", "\xc2\xa3", {156}},
    {"utf-8 without a pc glyph", "\xe2\x82\xac", {}},
    {"utf-8 four bytes",
     "\xf0\x9f\x98\x80"
     "a",
     {'a'}},
    {"stray continuation byte",
     "\x80"
     "a",
     {'a'}},
    {"unknown sequence", "\x1b[99~z", {'z'}},
    {"wheel report", "\x1b[<64;10;5M", {}},
    {"endless parameters are noise", "\x1b[" + std::string(60, '1') + "~z", {'z'}},
};

INSTANTIATE_TEST_SUITE_P(Terminal, KeySequences, ::testing::ValuesIn(kKeyCases),
                         kvtest::FieldName());

TEST(KeyDecoder, EscapeWaitsForTheRestOfASequence) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  decoder.feed("\x1b", events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(decoder.pending());
  decoder.feed("[", events);
  EXPECT_TRUE(decoder.pending());
  decoder.feed("B", events);
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(codesOf(events), (std::vector<int>{0, 80}));
}

TEST(KeyDecoder, SequenceCutShortByThePauseCountsAsEscape) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  decoder.feed("\x1b[1;", events);
  // No final byte has come, so the decoder gives up on the sequence and loses none of its bytes.
  decoder.flush(events);
  // ESC alone, then what followed as keys of their own.
  EXPECT_EQ(codesOf(events), (std::vector<int>{27, '[', '1', ';'}));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, OldFormMouseReportsLeaveNoKeys) {
  // After ESC [ M come three bytes, each with 32 added: button, column and row. 0x66 is column 70
  // and also the letter f, so a decoder that did not take exactly three bytes would report stray
  // keys. Button value 3 in the second report is a release.
  const std::string report = "\x1b[M\x20\x66\x25\x1b[M\x23\x66\x25";
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  for (char byte : report) decoder.feed(&byte, 1, events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::kMouse);
  EXPECT_EQ(events[1].kind, InputEvent::Kind::kMouse);
  EXPECT_EQ(events[1].buttons, 0);
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, ControlKeysOfTheMachine) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  // Ctrl+C and Ctrl+L come as events of their own kinds, so codesOf would not pass them on as
  // keys.
  decoder.feed("\x03\x0c", events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::kBreak);
  EXPECT_EQ(events[1].kind, InputEvent::Kind::kRepaint);
}

// x and y are pixels at the centre of the cell, and in buttons 1 is left, 2 right and 3 both.
// Column 70, row 5 gives 69 * 8 + 4 = 556 and 4 * 16 + 8 = 72.
struct MouseCase {
  const char* name;
  std::string bytes;
  int x, y, buttons;
  bool pressed, released;
};

class MouseReports : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseReports, GiveCellCentreAndButtons) {
  const MouseCase& c = GetParam();
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  decoder.feed(c.bytes, events);
  ASSERT_FALSE(events.empty()) << c.name;
  // Only the last event is checked; the reports before it set up which buttons are held.
  const InputEvent& last = events.back();
  EXPECT_EQ(last.kind, InputEvent::Kind::kMouse) << c.name;
  EXPECT_EQ(last.x, c.x) << c.name;
  EXPECT_EQ(last.y, c.y) << c.name;
  EXPECT_EQ(last.buttons, c.buttons) << c.name;
  EXPECT_EQ(last.pressed, c.pressed) << c.name;
  EXPECT_EQ(last.released, c.released) << c.name;
}

// In the first number 0, 1 and 2 are left, middle and right, 16 is added for Ctrl and 32 for
// movement; a final M is a press and m a release. Column 200, row 90 is clamped to 80 and 30,
// giving 636 and 472. The old form's release does not name a button, so it leaves none held.
const MouseCase kMouseCases[] = {
    {"left press", "\x1b[<0;70;5M", 556, 72, 1, true, false},
    {"left release", "\x1b[<0;70;5M\x1b[<0;70;5m", 556, 72, 0, false, true},
    {"right press", "\x1b[<2;1;1M", 4, 8, 2, true, false},
    {"middle is both", "\x1b[<1;40;15M", 316, 232, 3, true, false},
    {"left and right held", "\x1b[<0;3;3M\x1b[<2;3;3M", 20, 40, 3, true, false},
    {"right released of both", "\x1b[<0;3;3M\x1b[<2;3;3M\x1b[<2;3;3m", 20, 40, 1, false, true},
    {"drag keeps the button", "\x1b[<0;3;3M\x1b[<32;9;4M", 68, 56, 1, false, false},
    {"beyond the grid clamps", "\x1b[<35;200;90M", 636, 472, 0, false, false},
    {"with ctrl held", "\x1b[<16;2;2M", 12, 24, 1, true, false},
    {"old form press", "\x1b[M\x20\x66\x25", 556, 72, 1, true, false},
    {"old form release", "\x1b[M\x22\x66\x25\x1b[M\x23\x66\x25", 556, 72, 0, false, true},
    {"old form middle", "\x1b[M\x21\x21\x21", 4, 8, 3, true, false},
};

INSTANTIATE_TEST_SUITE_P(Terminal, MouseReports, ::testing::ValuesIn(kMouseCases),
                         kvtest::FieldName());

// The wheel (which DOS mice lacked) comes as steps, never as a button.
TEST(KeyDecoder, WheelStepsUpAndDown) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  // 64 is up and 65 down; 69 is 65 with 4 added for Shift, and 0x61 less 32 is 65 again. The
  // sideways 66 must give no event at all, so five reports make four steps.
  decoder.feed("\x1b[<64;10;5M\x1b[<65;10;5M\x1b[<69;1;1M\x1b[<66;1;1M\x1b[M\x61\x21\x21", events);
  std::vector<int> steps;
  for (const InputEvent& event : events) {
    ASSERT_EQ(event.kind, InputEvent::Kind::kWheel);
    steps.push_back(event.wheel);
  }
  // Up, down, down with Shift, none sideways, down in the old form.
  EXPECT_EQ(steps, (std::vector<int>{-1, 1, 1, 1}));
}

TEST(MachineKeys, F11AndF12ChangeDiskettesShiftTheOtherWayOthersPass) {
  struct Case {
    std::string bytes;
    int drive;
    DisketteTurn turn;
  };
  // Drive 1 is A:, 2 is B: and 0 means the key is not one for diskettes and goes on to the
  // program. The turn in the rows with drive 0 is not compared.
  const Case cases[] = {{"\x1b[23~", 1, DisketteTurn::next},
                        {"\x1b[24~", 2, DisketteTurn::next},
                        {"\x1b[23;2~", 1, DisketteTurn::previous},
                        {"\x1b[24;2~", 2, DisketteTurn::previous},
                        {"\x1b[23$", 1, DisketteTurn::previous},
                        {"\x1b[23;5~", 0, DisketteTurn::next},
                        {"\x1b[24;3~", 0, DisketteTurn::next},
                        {"\x1b[21~", 0, DisketteTurn::next},
                        {"x", 0, DisketteTurn::next}};
  for (const Case& c : cases) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.feed(c.bytes, events);
    ASSERT_EQ(events.size(), 1u) << c.bytes;
    // Dropping the first byte keeps the ESC out of the failure message; it needs bytes that are
    // not empty, as substr(1) would throw.
    EXPECT_EQ(machineKeyDrive(events[0]), c.drive) << c.bytes.substr(1);
    if (c.drive != 0) {
      EXPECT_EQ(machineKeyTurn(events[0]), c.turn) << c.bytes.substr(1);
    }
  }
}

}  // namespace
}  // namespace kv

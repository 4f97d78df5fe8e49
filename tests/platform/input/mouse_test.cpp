// First: it brings the run-time header in before the host's.
#include "tests/platform/input/input_test_support.h"
// Everything else.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_tree.h"
#include "tests/support/test_names.h"

namespace {

using inputtest::InputTest;
using inputtest::mouse;
using inputtest::MouseReply;

// A script with a key ahead keeps function 3 from taking anything.
constexpr const char* kKeyAhead = "x";

// The pointer is first shown and moved off to 17,33, so the hidden state and the centre found
// afterwards are the work of the reset. The centre of the 640 by 480 screen is 320,240.
TEST_F(InputTest, ResetAnswersWithTwoButtonsHidesAndCentres) {
  kv::InputState& input = startMachine(kKeyAhead);
  mouse(1);
  mouse(4, 0, 17, 33);
  EXPECT_EQ(mouse(0), (MouseReply{0xFFFF, 2, 0, 0}));
  EXPECT_LE(input.mouse.visibility, 0);
  EXPECT_EQ(mouse(3), (MouseReply{3, 0, 320, 240}));
}

// Turning the driver off must look to a program like an interrupt nobody answers: the registers
// come back as they went in. Function 0 then returns 0 in ax instead of 0xFFFF, which tells the
// program there is no mouse.
TEST_F(InputTest, WithoutADriverEveryFunctionLeavesTheRegisters) {
  kv::InputState& input = startMachine("{CLICK 2 2}a", false);
  EXPECT_EQ(mouse(0), (MouseReply{0, 0, 0, 0}));
  EXPECT_EQ(mouse(1), (MouseReply{1, 0, 0, 0}));
  EXPECT_EQ(mouse(4, 0, 100, 100), (MouseReply{4, 0, 100, 100}));
  // Three different values other than zero, so untouched registers cannot be confused with cleared
  // ones.
  EXPECT_EQ(mouse(3, 7, 8, 9), (MouseReply{3, 7, 8, 9}));
  EXPECT_LE(input.mouse.visibility, 0);
  // Nothing can read the click, so a key poll passes it by.
  EXPECT_EQ(dos::kbhit(), 1);
  EXPECT_EQ(dos::getch(), 'a');
}

// Driver functions called in turn (1 shows, 2 hides, 0 resets) and whether the pointer is visible
// at the end.
struct VisibilityCase {
  std::vector<unsigned short> calls;
  bool shown;
};

void PrintTo(const VisibilityCase& each, std::ostream* out) {
  *out << ::testing::PrintToString(each.calls);
}

class PointerVisibility : public InputTest, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(PointerVisibility, CountsShowsAgainstHides) {
  kv::InputState& input = startMachine(kKeyAhead);
  for (unsigned short function : GetParam().calls) {
    mouse(function);
  }
  // Only a count above zero means shown; the tests do not depend on its exact value.
  EXPECT_EQ(input.mouse.visibility > 0, GetParam().shown);
}

// The count starts at 0, goes down with each hide and goes up with each show, but not past 1. So
// 1, 1, 2 gives 1, 1, 0 and ends hidden, while 2, 1, 1 gives -1, 0, 1 and ends shown. A reset puts
// it back to 0, which is why 2, 2, 0, 1 ends shown.
INSTANTIATE_TEST_SUITE_P(
    Calls, PointerVisibility,
    ::testing::Values(VisibilityCase{{}, false}, VisibilityCase{{1}, true},
                      VisibilityCase{{1, 1, 2}, false}, VisibilityCase{{2, 1}, false},
                      VisibilityCase{{2, 1, 1}, true}, VisibilityCase{{2, 2, 1, 1}, false},
                      VisibilityCase{{2, 2, 0, 1}, true}, VisibilityCase{{1, 0}, false}),
    kvtest::PrintedName());

// The requested place is held as int so that negative values can be written in the table.
struct PositionCase {
  int x, y;
  unsigned short expectedX, expectedY;
};

void PrintTo(const PositionCase& each, std::ostream* out) { *out << each.x << "," << each.y; }

class PointerPosition : public InputTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PointerPosition, IsSetWithinTheScreen) {
  startMachine(kKeyAhead);
  // The registers are 16 bits wide, so -5 goes in as 65531. The driver has to take it as signed,
  // or the pointer would end at 639 instead of 0.
  mouse(4, 0, static_cast<unsigned short>(GetParam().x), static_cast<unsigned short>(GetParam().y));
  EXPECT_EQ(mouse(3), (MouseReply{3, 0, GetParam().expectedX, GetParam().expectedY}));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PointerPosition,
    ::testing::Values(PositionCase{444, 456, 444, 456}, PositionCase{0, 0, 0, 0},
                      PositionCase{639, 479, 639, 479}, PositionCase{640, 480, 639, 479},
                      PositionCase{-5, -1, 0, 0}, PositionCase{30000, 20, 639, 20}),
    kvtest::PrintedName());

// What the first read must report: the buttons as bits, 1 for left and 2 for right, and the place
// in pixels.
struct ClickCase {
  const char* script;
  unsigned short buttons, x, y;
};

void PrintTo(const ClickCase& each, std::ostream* out) { *out << each.script; }

class ScriptedClicks : public InputTest, public ::testing::WithParamInterface<ClickCase> {};

// One click needs two reads: the first reports the press, the second the release at the same
// place. For {MOVE 2 3} no button is down, so both reads agree.
TEST_P(ScriptedClicks, PressAtTheCellCentreAndReleaseAtTheNextRead) {
  startMachine(GetParam().script);
  const ClickCase& expected = GetParam();
  EXPECT_EQ(mouse(3), (MouseReply{3, expected.buttons, expected.x, expected.y}));
  EXPECT_EQ(mouse(3), (MouseReply{3, 0, expected.x, expected.y}));
}

// A cell is 8 pixels wide and 16 high, and the pointer goes to its middle: x is (column - 1) * 8 +
// 4 and y is (row - 1) * 16 + 8. Row 3, column 5 gives 36,40.
INSTANTIATE_TEST_SUITE_P(Buttons, ScriptedClicks,
                         ::testing::Values(ClickCase{"{CLICK 3 5}", 1, 36, 40},
                                           ClickCase{"{RCLICK 30 80}", 2, 636, 472},
                                           ClickCase{"{BOTH 1 1}", 3, 4, 8},
                                           ClickCase{"{CLICK 29 56}", 1, 444, 456},
                                           ClickCase{"{MOVE 2 3}", 0, 20, 24}),
                         kvtest::PrintedName());

TEST_F(InputTest, EachMouseReadTakesOneEvent) {
  startMachine("{MOVE 2 3}{CLICK 4 5}{CLICK 6 7}");
  // The move takes one read and each click two, which makes five reads for three events.
  const std::vector<MouseReply> expected = {
      {3, 0, 20, 24}, {3, 1, 36, 56}, {3, 0, 36, 56}, {3, 1, 52, 88}, {3, 0, 52, 88}};
  for (const MouseReply& reply : expected) {
    EXPECT_EQ(mouse(3), reply);
  }
}

// Function 5: a button's presses since it last asked, and where the last was.
TEST_F(InputTest, PressCountsOfEachButton) {
  startMachine("{CLICK 3 5}{RCLICK 4 6}{BOTH 5 7}");
  EXPECT_EQ(mouse(3), (MouseReply{3, 1, 36, 40}));
  // Here bx chooses the button, 0 for left and 1 for right. The reply has the buttons now held in
  // ax, the count in bx and the place of the last press in cx and dx.
  EXPECT_EQ(mouse(5, 0), (MouseReply{1, 1, 36, 40}));
  EXPECT_EQ(mouse(5, 0).bx, 0) << "asked, the count starts again";
  EXPECT_EQ(mouse(3).bx, 0) << "released";
  EXPECT_EQ(mouse(3).bx, 2);
  EXPECT_EQ(mouse(3).bx, 0);
  EXPECT_EQ(mouse(3).bx, 3);
  // {BOTH} counts for each button. The left one was asked before, so it has 1 press; the right one
  // was not, so it has 2, from {RCLICK} and {BOTH}.
  EXPECT_EQ(mouse(5, 0), (MouseReply{3, 1, 52, 72}));
  EXPECT_EQ(mouse(5, 1), (MouseReply{3, 2, 52, 72}));
  mouse(0);
  EXPECT_EQ(mouse(5, 1).bx, 0) << "a reset forgets them";
}

TEST_F(InputTest, KeyReadDropsTheMouseEventsAheadOfIt) {
  kv::InputState& input = startMachine("{CLICK 1 1}{MOVE 2 2}a{CLICK 3 3}");
  EXPECT_EQ(dos::getch(), 'a');
  // The click is lost, but the pointer went where the hand moved it.
  EXPECT_EQ(mouse(3), (MouseReply{3, 1, 20, 40}));
  // Only the press comes from the script. The release still to be read is no event, so the script
  // is already used up.
  EXPECT_EQ(input.script.position, input.script.length);
}

TEST_F(InputTest, MouseReadLeavesAKeyAheadWaiting) {
  startMachine("a{CLICK 2 2}");
  // Read twice to show that the key is neither taken nor stepped over, however often the mouse is
  // asked.
  EXPECT_EQ(mouse(3), (MouseReply{3, 0, 320, 240}));
  EXPECT_EQ(mouse(3), (MouseReply{3, 0, 320, 240}));
  // kbhit only looks, so asking again gives the same answer until getch takes the key.
  EXPECT_EQ(dos::kbhit(), 1);
  EXPECT_EQ(dos::kbhit(), 1);
  EXPECT_EQ(dos::getch(), 'a');
  EXPECT_EQ(mouse(3), (MouseReply{3, 1, 12, 24}));
}

TEST_F(InputTest, ExtendedKeyStaysWaitingHalfRead) {
  startMachine("{F5}{CLICK 2 2}");
  // The 0 is only the first half of F5. Until the 63 is read as well, the key still stands ahead
  // of the click and mouse reads report nothing new.
  EXPECT_EQ(dos::getch(), 0);
  EXPECT_EQ(mouse(3), (MouseReply{3, 0, 320, 240}));
  EXPECT_EQ(dos::kbhit(), 1);
  EXPECT_EQ(dos::getch(), 63);
  EXPECT_EQ(mouse(3).bx, 1);
}

// How a program waits for a key or a button: poll the keyboard, then read the mouse.
TEST_F(InputTest, PollingLoopSeesKeysAndClicksInScriptOrder) {
  startMachine("{CLICK 5 10}q{BOTH 7 7}{ESC}");
  std::vector<std::string> seen;
  // With a click next, kbhit gives 0 and the mouse read takes the press; with a key next, kbhit
  // gives 1. The limit on rounds makes a lost event fail the comparison instead of looping on.
  for (int round = 0; round < 12 && seen.size() < 4; ++round) {
    if (dos::kbhit()) {
      seen.push_back("key " + std::to_string(dos::getch()));
    } else if (MouseReply reply = mouse(3); reply.bx != 0) {
      seen.push_back("button " + std::to_string(reply.bx) + " at " + std::to_string(reply.cx) +
                     "," + std::to_string(reply.dx));
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"button 1 at 76,72", "key 113", "button 3 at 52,104",
                                            "key 27"}));
}

TEST_F(InputTest, KeyPollingAloneDoesNotWaitForeverOnAClick) {
  kv::InputState& input = startMachine("{CLICK 2 2}b");
  EXPECT_EQ(dos::kbhit(), 0);  // the mouse read may be next
  EXPECT_EQ(dos::kbhit(), 1);  // it was not: the click passed unread
  // A click passed by is dropped whole: no button is left held for a later read.
  EXPECT_EQ(input.mouse.buttons, 0);
  EXPECT_EQ(dos::getch(), 'b');
}

// The release belongs to the driver, not to the script. Reading b does not bring it about, and the
// c waiting ahead does not hold it back.
TEST_F(InputTest, HeldClickIsReleasedByTheNextMouseReadNotByKeys) {
  startMachine("{CLICK 2 2}bc");
  EXPECT_EQ(mouse(3).bx, 1);
  EXPECT_EQ(dos::getch(), 'b');
  EXPECT_EQ(mouse(3).bx, 0);
  EXPECT_EQ(dos::getch(), 'c');
}

TEST_F(InputTest, ResetLetsGoOfAHeldClick) {
  startMachine("{CLICK 2 2}b");
  EXPECT_EQ(mouse(3).bx, 1);
  mouse(0);
  EXPECT_EQ(mouse(3), (MouseReply{3, 0, 320, 240}));
  // The reset changes the driver only; the key in the script is still there.
  EXPECT_EQ(dos::getch(), 'b');
}

TEST_F(InputTest, QuickClickBetweenTwoReadsIsSeenOnce) {
  kv::InputState& input = startMachine(kKeyAhead);
  // A press and its release both arrived before the program looked.
  input.mouse.pressed = 1;
  // The press is remembered although no button is held any more, and the first read that reports
  // it clears it.
  EXPECT_EQ(mouse(3).bx, 1);
  EXPECT_EQ(mouse(3).bx, 0);
}

// One way of reading, with the expectation for it inside the function. The title becomes part of
// the test's name, where gtest takes only letters, digits and underscores.
struct SwapCase {
  const char* title;
  const char* script;
  std::function<void()> read;
};

void PrintTo(const SwapCase& each, std::ostream* out) { *out << each.title; }

class DisketteSwaps : public InputTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(DisketteSwaps, HappenWhenAnyReadReachesThem) {
  kvtest::TempTree box;
  std::filesystem::create_directories(box.path() + "/DISK01");
  std::filesystem::create_directories(box.path() + "/DISK02");
  kv::Machine::resetForTesting();
  inputtest::clearInputEnvironment();
  ::setenv("KV_KEYS", GetParam().script, 1);
  ::setenv("KV_DRIVES", ("C=" + box.path() + ";A=floppy:1.44M:" + box.path()).c_str(), 1);
  // The variables must be set before this call, which makes the machine from them.
  kv::MachineState& machine = kv::machine();
  // The index starts at 0, with two disk directories in the box, so one swap brings it to 1.
  ASSERT_EQ(machine.dos.diskette[0], 0);
  GetParam().read();
  EXPECT_EQ(machine.dos.diskette[0], 1) << GetParam().title;
}

// The swap is no answer to any of these reads: each carries it out and goes on to the event behind
// it. That is why kbhit still gives 0, for the click that follows.
INSTANTIATE_TEST_SUITE_P(
    Reads, DisketteSwaps,
    ::testing::Values(SwapCase{"getch", "{SWAP a}x", [] { EXPECT_EQ(dos::getch(), 'x'); }},
                      SwapCase{"kbhit", "{SWAP A}{CLICK 1 1}", [] { EXPECT_EQ(dos::kbhit(), 0); }},
                      SwapCase{"mouse", "{SWAP A}{CLICK 1 1}", [] { EXPECT_EQ(mouse(3).bx, 1); }}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.title); });

}  // namespace

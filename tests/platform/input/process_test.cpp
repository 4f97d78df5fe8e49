// Whole processes on a key script: exhaustion, refusal of a malformed script,
// dumps, and a child reading on where its parent stopped.

// First: it brings the run-time header in before the host's.
#include "tests/platform/input/input_test_support.h"
// Everything else.
#include <sstream>
#include <string>
#include <vector>

#include "platform/graph.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_names.h"

namespace {

using inputtest::ChildResult;
using inputtest::InputTest;
using inputtest::mouse;
using inputtest::runScenario;
using kvtest::TempTree;

// Echoes a key on the screen, so dumps show how far the reading got.
void echo(int code) {
  // Function 0x0E of the video interrupt writes a character and moves the cursor on. The 0 ahead
  // of an extended key is shown as the digit, so {UP} appears as 0H, 72 being the code of H.
  dos::REGS in{};
  in.h.ah = 0x0E;
  in.h.al = static_cast<unsigned char>(code == 0 ? '0' : code);
  in.h.bl = 15;
  dos::int86(0x10, &in, &in);
}

// The child side of runScenario: plays the scenario KV_INPUT_SCENARIO names.
TEST(InputChild, Scenario) {
  // The variable is set only in the child made by runScenario, so an ordinary run of the test
  // program skips this test.
  const char* scenario = std::getenv("KV_INPUT_SCENARIO");
  if (scenario == nullptr) {
    GTEST_SKIP() << "runs as the child of the input process tests";
  }
  const std::string name = scenario;
  if (name == "getch") {
    gfx::_setvideomode(gfx::_VRES16COLOR);
    // Nothing in the loop ends it: getch ends the process once the script is used up, and the
    // parent checks the status.
    for (;;) {
      echo(dos::getch());
    }
  }
  if (name == "poll") {
    // Wait for a key or a button the way the programs do.
    for (;;) {
      if (dos::kbhit()) {
        echo(dos::getch());
      } else {
        // The reply is not needed; the read is there to take the mouse event, so that the loop
        // gets on to the next key.
        mouse(3);
      }
    }
  }
  if (name == "look") {
    // A single poll of an empty script must return 0 and let the process end normally, unlike a
    // loop that goes on polling.
    EXPECT_EQ(dos::kbhit(), 0);
    return;
  }
  if (name == "read-on") {
    // The parent passes the expected codes as decimal numbers with blanks between them.
    std::stringstream expected(std::getenv("KV_INPUT_EXPECT"));
    int code;
    while (expected >> code) {
      EXPECT_EQ(dos::getch(), code);
    }
    return;
  }
  FAIL() << "no scenario " << name;
}

// How one child process must end: its exit status and everything it wrote on standard error,
// compared to the letter.
struct ProcessCase {
  const char* title;
  const char* scenario;
  std::vector<std::pair<std::string, std::string>> env;
  int status;
  const char* errors;
};

void PrintTo(const ProcessCase& each, std::ostream* out) { *out << each.title; }

class ScriptedProcess : public InputTest, public ::testing::WithParamInterface<ProcessCase> {};

TEST_P(ScriptedProcess, EndsAsTheScriptSays) {
  const ProcessCase& expected = GetParam();
  ChildResult result = runScenario(expected.scenario, expected.env);
  EXPECT_EQ(result.status, expected.status) << expected.title;
  EXPECT_EQ(result.errors, expected.errors) << expected.title;
}

constexpr const char* kExhausted = "key script exhausted\n";

// Status 3 means the script ran out, 2 that the machine refused its settings, and 0 that the
// scenario ended by itself. The swap of C: is well formed, so its message does not say malformed;
// it is refused because that drive holds no diskettes. Without any script, standard input is
// /dev/null, so there is no terminal to read from either.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedProcess,
    ::testing::Values(
        ProcessCase{"keys used up", "getch", {{"KV_KEYS", "ab{UP}"}}, 3, kExhausted},
        ProcessCase{"empty script", "getch", {{"KV_KEYS", ""}}, 3, kExhausted},
        ProcessCase{"no script and no terminal", "getch", {}, 3, kExhausted},
        ProcessCase{
            "polling keys and mouse", "poll", {{"KV_KEYS", "a{CLICK 1 1}b"}}, 3, kExhausted},
        ProcessCase{"polling without a mouse driver",
                    "poll",
                    {{"KV_KEYS", "a{CLICK 1 1}b"}, {"KV_MOUSE", "0"}},
                    3,
                    kExhausted},
        ProcessCase{"one look is no wait", "look", {{"KV_KEYS", ""}}, 0, ""},
        ProcessCase{"malformed",
                    "getch",
                    {{"KV_KEYS", "ab{CLICK 1}"}},
                    2,
                    "KV_KEYS: malformed key script at byte 2: a mouse event takes a row 1 to 30 "
                    "and a column 1 to 80: {CLICK 1}\n"},
        ProcessCase{"unreadable file",
                    "getch",
                    {{"KV_KEYS_FILE", "/nonexistent/keys"}},
                    2,
                    "KV_KEYS_FILE: cannot read /nonexistent/keys: No such file or directory\n"},
        ProcessCase{"file is a directory",
                    "getch",
                    {{"KV_KEYS_FILE", "/"}},
                    2,
                    "KV_KEYS_FILE: cannot read /: Is a directory\n"},
        ProcessCase{"both variables",
                    "getch",
                    {{"KV_KEYS", "a"}, {"KV_KEYS_FILE", "/dev/null"}},
                    2,
                    "KV_KEYS and KV_KEYS_FILE are both set: give the key script in one of them\n"},
        ProcessCase{"swap of a hard disk",
                    "getch",
                    {{"KV_KEYS", "a{SWAP C}b"}},
                    2,
                    "KV_KEYS: key script at byte 1: {SWAP C}: drive C: holds no diskettes\n"}),
    kvtest::FieldName());

TEST_F(InputTest, DumpsHappenWhereTheScriptHasThemAndExhaustionDumpsTheFinalScreen) {
  TempTree dumps;
  ChildResult result = runScenario(
      "getch", {{"KV_KEYS", "a{DUMP}b{DUMP}{DUMP}c"}, {"KV_SCREEN_DUMP", dumps.path()}});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.errors, kExhausted);
  // Three dumps in the script and one at exhaustion, each written as three files: twelve names in
  // all.
  for (const char* name : {"01", "02", "03", "final"}) {
    for (const char* kind : {".txt", ".color", ".png"}) {
      EXPECT_EQ(dumps.names().count(std::string(name) + kind), 1u) << name << kind;
    }
  }
  // The blank after the letters shows that the next key had not been echoed yet. Dumps 02 and 03
  // follow each other with no key between, so they show the same text.
  EXPECT_EQ(dumps.read("01.txt").substr(0, 2), "a ");
  EXPECT_EQ(dumps.read("02.txt").substr(0, 3), "ab ");
  EXPECT_EQ(dumps.read("03.txt").substr(0, 3), "ab ");
  EXPECT_EQ(dumps.read("final.txt").substr(0, 4), "abc ");
}

TEST_F(InputTest, MalformedScriptStopsBeforeAnythingRuns) {
  TempTree dumps;
  // The fault comes after a {DUMP}, so a script played while it was still being parsed would leave
  // a file behind. The bad name starts at byte 7: one for the a and six for {DUMP}.
  ChildResult result =
      runScenario("getch", {{"KV_KEYS", "a{DUMP}{NOPE}"}, {"KV_SCREEN_DUMP", dumps.path()}});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, "KV_KEYS: malformed key script at byte 7: unknown key name: {NOPE}\n");
  EXPECT_TRUE(dumps.names().empty());
}

TEST_F(InputTest, ChildReadsOnWhereItsParentStopped) {
  kv::InputState& input = startMachine("{UP}b{ENTER}c");
  // This takes only the first half of {UP}, so the hand-over happens in the middle of a key.
  ASSERT_EQ(dos::getch(), 0);
  // The child must not start the script again: it reads on, the scan code first.
  ChildResult child = runScenario("read-on", {{"KV_INPUT_EXPECT", "72 98 13"}});
  EXPECT_EQ(child.status, 0) << child.errors;
  // The child took 72, b and Enter, and the parent goes on after them with c. The reading position
  // is therefore shared both ways: what the child reads is gone for the parent too.
  EXPECT_EQ(dos::getch(), 'c');
  EXPECT_EQ(input.script.position, input.script.length);
}

}  // namespace

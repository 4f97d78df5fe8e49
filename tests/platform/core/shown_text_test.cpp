// Messages quoting outside input never pass raw control bytes to the terminal.
#include "platform/dos.h"
// After the run-time header, whose names the host's macros would rename.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/core/machine.h"
#include "platform/core/shown_text.h"
#include "platform/video/video.h"
#include "tests/support/temp_tree.h"

namespace {

// Checks the escaping of fixed byte strings directly, then provokes real error messages that quote
// a path or script holding control bytes. Each provoked case runs in a forked child, whose
// standard error comes back to the parent over a pipe with its exit status. The parent looks for
// the escaped text there and rejects raw control or non-ASCII bytes other than newline.
TEST(ShownText, ControlBytesAndWhatIsNotUtf8AreEscaped) {
  const struct {
    // A std::string, since one case holds a NUL at which a C string would end.
    std::string text;
    // Broken sequences are escaped byte by byte: E2 94 before an x gives \xE2\x94x, the x kept.
    const char* shown;
  } cases[] = {
      {"C:\\DIR\\FILE.TXT", "C:\\DIR\\FILE.TXT"},
      {"\x1b[2J", "\\x1B[2J"},
      {"a\nb\tc\r", "a\\x0Ab\\x09c\\x0D"},
      {std::string("\0\x7f", 2), "\\x00\\x7F"},
      {"\xc3\xa9 \xe2\x94\x82 \xf0\x9f\x98\x80", "\xc3\xa9 \xe2\x94\x82 \xf0\x9f\x98\x80"},
      {"\x9b"
       "2J",
       "\\x9B2J"},  // a C1 control as a byte
      {"\xc2\x9b"
       "2J",
       "\\xC2\\x9B2J"},            // and as a character
      {"\xff\xfe", "\\xFF\\xFE"},  // no UTF-8 at all
      {"ab\xc3", "ab\\xC3"},       // cut short
      {"\xe2\x94x", "\\xE2\\x94x"},
      {"\xc0\xaf", "\\xC0\\xAF"},           // overlong
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kv::shownText(c.text), c.shown) << ::testing::PrintToString(c.text);
  }
}

struct Ending {
  int status = -1;
  std::string errors;
};

// How a headless process making a fresh machine in the environment setUp
// leaves ends, doing then after, and what it writes on standard error.
Ending runMachine(const std::function<void()>& setUp, const std::function<void()>& then) {
  int pipe[2];
  // EXPECT, as ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(::pipe(pipe), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe[1], STDERR_FILENO);
    ::close(pipe[0]);
    ::close(pipe[1]);
    // The fork copied the parent's machine and environment, so both are cleared before setUp; its
    // changes end with the child.
    kv::Machine::resetForTesting();
    for (const char* name : {"KV_KEYS", "KV_KEYS_FILE", "KV_SCREEN_DUMP", "KV_DRIVES"}) {
      ::unsetenv(name);
    }
    ::setenv("KV_KEYS", "", 1);
    setUp();
    kv::machine();
    // Reached only when the machine starts; _exit then skips the exit handlers and stdio buffers
    // inherited from the parent.
    then();
    ::_exit(0);
  }
  ::close(pipe[1]);
  Ending ending;
  char buffer[512];
  ssize_t count = 0;
  // Ends once no write end is open, hence the parent's close above. Reading before waitpid keeps a
  // child that fills the pipe from blocking forever.
  while ((count = ::read(pipe[0], buffer, sizeof buffer)) > 0) {
    ending.errors.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ending;
}

TEST(ShownText, MessagesQuotingOutsideInputShowItEscaped) {
  const std::string clear = "\x1b[2J";
  const kvtest::TempTree tree("kvshown");
  const std::string& directory = tree.path();
  // Nothing can be made below a file, whatever the process may write.
  const std::string keyFile = directory + "/keys" + clear;
  // The temporary stream closes with this statement, so the script is on disk before any child
  // reads it.
  std::ofstream(keyFile) << "{FOO}";
  auto nothing = [] {};
  const struct {
    const char* what;
    std::function<void()> setUp;
    std::function<void()> then;
    // 2 where start-up gives up, 0 where a failed dump is only reported.
    int status;
    std::string expected;
  } cases[] = {
      {"a drive map", [&] { ::setenv("KV_DRIVES", ("C=" + keyFile + "/c").c_str(), 1); }, nothing,
       2, "bad entry \"C=" + directory + "/keys\\x1B[2J/c\""},
      {"a key file that cannot be read",
       [&] {
         ::unsetenv("KV_KEYS");
         ::setenv("KV_KEYS_FILE", (keyFile + "/keys").c_str(), 1);
       },
       nothing, 2, "cannot read " + directory + "/keys\\x1B[2J/keys"},
      {"a malformed key file",
       [&] {
         ::unsetenv("KV_KEYS");
         ::setenv("KV_KEYS_FILE", keyFile.c_str(), 1);
       },
       nothing, 2, "keys\\x1B[2J: malformed key script"},
      {"a key script",
       [] {
         ::setenv("KV_KEYS",
                  "{ESC\x9b"
                  "2J}",
                  1);
       },
       nothing, 2, "{ESC\\x9B2J}"},
      {"a screen dump directory",
       [&] { ::setenv("KV_SCREEN_DUMP", (keyFile + "/dumps").c_str(), 1); },
       [] { kv::writeScreenDump("snap"); }, 0,
       "cannot write " + directory + "/keys\\x1B[2J/dumps/snap"},
  };
  for (const auto& c : cases) {
    Ending ending = runMachine(c.setUp, c.then);
    EXPECT_EQ(ending.status, c.status) << c.what << ": " << ending.errors;
    EXPECT_NE(ending.errors.find(c.expected), std::string::npos) << c.what << ": " << ending.errors;
    for (char byte : ending.errors) {
      // Where char is signed, 0x9B is -101; as unsigned it is 155 and fails the range below.
      unsigned char code = static_cast<unsigned char>(byte);
      EXPECT_TRUE(code == '\n' || (code >= 0x20 && code != 0x7F && code < 0x80))
          << c.what << ": raw byte " << static_cast<int>(code);
    }
  }
}

}  // namespace

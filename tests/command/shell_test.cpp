// kvcommand as a host tool and as DOS's prompt: what it shows written to a
// standard output that is no terminal, lines read from a standard input
// that is none, redirections in DOS lines, and the prompt's editing keys.
#include <gmock/gmock.h>

#include <fstream>

#include "command_test_support.h"
#include "tests/support/run_program.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class Shell : public commandtest::CommandTest {
 protected:
  struct Outcome {
    int status = -1;
    std::string out;  // its standard output
  };

  // kvcommand with these arguments, standard input from bytes (none: a key
  // script types the keys), standard output into a host file.
  Outcome Command(const std::vector<std::string>& args, const std::string& input,
                  const char* keys = nullptr) {
    testsupport::ProgramRun run;
    run.called = "COMMAND.COM";
    run.args = args;
    run.env["KV_DRIVES"] = drives_;
    if (keys != nullptr) {
      run.env["KV_KEYS"] = keys;
    }
    run.stdin_path = Host("stdin").string();
    run.stdout_path = Host("stdout").string();
    std::ofstream(Host("stdin"), std::ios::binary) << input;
    Outcome outcome;
    outcome.status = testsupport::RunProgram("kvcommand", run);
    std::ifstream in(Host("stdout"), std::ios::binary);
    outcome.out.assign(std::istreambuf_iterator<char>(in), {});
    return outcome;
  }
};

TEST_F(Shell, WritesWhatItShowsAsTextLinesWithItsCommandsStatus) {
  File("c/GAMES/README.TXT", "12345");
  Dir("c/GAMES/SAVES");
  Outcome dir = Command({"/C", "DIR GAMES"}, "");
  EXPECT_EQ(dir.status, 0);
  EXPECT_THAT(dir.out, HasSubstr("\n Directory of  C:\\GAMES\n\n"));
  EXPECT_THAT(dir.out, HasSubstr("\nREADME   TXT        5  "));
  EXPECT_THAT(dir.out, Not(HasSubstr("\r")));
  // The code page's box characters as UTF-8.
  Outcome tree = Command({"/C", "TREE C:\\GAMES"}, "");
  EXPECT_THAT(tree.out, HasSubstr("\n└───SAVES\n"));
  Outcome missing = Command({"/C", "DIR NOPE"}, "");
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.out, HasSubstr("File not found\n"));
}

TEST_F(Shell, RunsTheLinesOfItsStandardInputAsIfTyped) {
  Dir("c/GAMES");
  Outcome run = Command({}, "VER\r\nCD GAMES\nCD\nDIR NOPE\n");
  EXPECT_EQ(run.status, 1);  // the last line's
  EXPECT_THAT(run.out, HasSubstr("C:\\>VER\n\nDOS Version 3.30\n\nC:\\>CD GAMES\n\nC:\\GAMES>CD\n"
                                 "C:\\GAMES\n\nC:\\GAMES>DIR NOPE\n"));
  EXPECT_THAT(run.out, HasSubstr("File not found\n\nC:\\GAMES>\n"));

  // EXIT ends it before the end of the lines; a line longer than DOS's is
  // not run cut short.
  run = Command({}, "DEL " + std::string(200, 'X') + "\nVER\nEXIT\nDIR NOPE\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.out, HasSubstr("Command line too long\n"));
  EXPECT_THAT(run.out, HasSubstr("DOS Version"));
  EXPECT_THAT(run.out, Not(HasSubstr("File not found")));
}

TEST_F(Shell, RedirectsOutputAndInputToDosFiles) {
  File("c/A.TXT", "first\r\n");
  File("c/T/ONE.DAT", "1");
  File("c/YES.TXT", "y\r\n");
  File("c/NO.TXT", "n\r\n");
  Outcome dir = Command({"/C", "DIR C:\\T > C:\\LIST.TXT"}, "");
  EXPECT_EQ(dir.status, 0);
  EXPECT_THAT(dir.out, Not(HasSubstr("Directory of")));  // shown nowhere but in the file
  EXPECT_THAT(Read("c/LIST.TXT"), HasSubstr("\r\n Directory of  C:\\T\r\n\r\n.  "));
  EXPECT_THAT(Read("c/LIST.TXT"), HasSubstr("\r\nONE      DAT        1  "));
  EXPECT_THAT(Row(1), Not(HasSubstr("Directory")));

  ASSERT_EQ(Command({"/C", "TYPE C:\\A.TXT>C:\\ALL.TXT"}, "").status, 0);
  ASSERT_EQ(Command({"/C", "TYPE C:\\A.TXT >> C:\\ALL.TXT"}, "").status, 0);
  EXPECT_EQ(Read("c/ALL.TXT"), "first\r\nfirst\r\n");
  ASSERT_EQ(Command({"/C", "TYPE C:\\A.TXT > C:\\ALL.TXT"}, "").status, 0);
  EXPECT_EQ(Read("c/ALL.TXT"), "first\r\n");

  // The question of DEL answered from a file: N keeps the files, Y does not.
  Command({"/C", "DEL C:\\T\\*.* < C:\\NO.TXT"}, "");
  EXPECT_TRUE(Exists("c/T/ONE.DAT"));
  Outcome yes = Command({"/C", "DEL < C:\\YES.TXT C:\\T"}, "");
  EXPECT_THAT(yes.out, HasSubstr("Are you sure (Y/N)?y"));
  EXPECT_FALSE(Exists("c/T/ONE.DAT"));

  struct Case {
    const char* line;
    const char* message;
  };
  // A name too long for a path is refused, not cut short to another.
  const std::string too_long = "DIR > C:\\" + std::string(90, 'L');
  for (const Case& c :
       {Case{"DIR < C:\\NONE.TXT", "File not found"},
        Case{"DIR > Q:\\LIST.TXT", "File creation error"},
        Case{"DIR > C:\\NODIR\\LIST.TXT", "File creation error"},
        Case{"DIR >", "File creation error"}, Case{too_long.c_str(), "File creation error"}}) {
    Outcome bad = Command({"/C", c.line}, "");
    EXPECT_EQ(bad.status, 1) << c.line;
    EXPECT_THAT(bad.out, HasSubstr(c.message)) << c.line;
    EXPECT_THAT(bad.out, Not(HasSubstr("Volume"))) << c.line << ": the command does not run";
  }
}

TEST_F(Shell, ThePromptEditsAsDosDid) {
  struct Case {
    const char* keys;
    const char* shown;
  };
  const Case cases[] = {
      // F3 takes the rest of the last line, F1 (and Right) one character of it.
      {"VER{ENTER}{F3}{ENTER}", "C:\\>VER\n\nDOS Version 3.30\n\nC:\\>VER\n\nDOS Version 3.30\n"},
      {"VEX{ENTER}{F1}{RIGHT}R{ENTER}", "C:\\>VER\n\nDOS Version 3.30\n"},
      // Backspace rubs out on the screen; the plain line keeps what is left.
      {"VEXX{BKSP}{BKSP}R{ENTER}", "C:\\>VER\n\nDOS Version 3.30\n"},
      {"VOL{ENTER}V{F3}{ENTER}", "C:\\>VOL\n\n Volume in drive C"},
      // Up and Down step through the lines typed before.
      {"VER{ENTER}CD{ENTER}{UP}{UP}{DOWN}{ENTER}", "C:\\>CD\nC:\\\n\nC:\\>CD\nC:\\\n"},
      {"VER{ENTER}CD{ENTER}{UP}{UP}{ENTER}", "C:\\>CD\nC:\\\n\nC:\\>VER\n"},
      // Ctrl-C drops the line and shows a new prompt; nothing of it runs.
      {"DIR NO{CTRL-C}VER{ENTER}", "C:\\>DIR NO^C\n\nC:\\>VER\n"},
  };
  for (const Case& c : cases) {
    Outcome run = Command({}, "", (std::string(c.keys) + "EXIT{ENTER}").c_str());
    EXPECT_EQ(run.status, 0) << c.keys << "\n" << run.out;
    EXPECT_THAT(run.out, HasSubstr(c.shown)) << c.keys;
    EXPECT_THAT(run.out, Not(HasSubstr("File not found"))) << c.keys;
  }
}

}  // namespace

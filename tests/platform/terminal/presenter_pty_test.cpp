// The presenter and the live input on a real (pseudo-)terminal.
#include "platform/dos.h"
// After the run-time header: the host headers would rename its members.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/graph.h"
#include "platform/terminal/terminal.h"
#include "tests/support/main_screen_drawing.h"
#include "tests/support/pty_harness.h"
#include "tests/support/temp_tree.h"
#include "tests/support/terminal_model.h"

namespace {

using ptytest::PtyChild;
using ptytest::PtyRun;

constexpr const char* kLeaveAlternateScreen = "\x1b[?1049l";

// A fresh machine on this terminal, with the terminal's usual settings.
void freshMachine(bool mouseDriver = true) {
  ::unsetenv("KV_KEYS");
  ::unsetenv("KV_KEYS_FILE");
  ::unsetenv("KV_SCREEN_DUMP");
  if (mouseDriver) {
    ::unsetenv("KV_MOUSE");
  } else {
    ::setenv("KV_MOUSE", "0", 1);
  }
  ::setenv("TERM", "xterm-256color", 1);
  ::setenv("COLORTERM", "truecolor", 1);
  kv::Machine::resetForTesting();
  kv::Machine::instance();
}

int mouseCall(unsigned short function, dos::REGS& out) {
  dos::REGS in{};
  in.x.ax = function;
  dos::int86(0x33, &in, &out);
  return out.x.ax;
}

TEST(PresenterOnTerminal, SendsTheScreenThenOnlyChanges) {
  const PtyRun run = ptytest::runOnPty([](PtyChild& child) {
    freshMachine();
    ptytest::drawMainScreen();
    kv::presentScreen();
    child.mark("full");
    kv::presentScreen();
    child.mark("idle");
    // The line editor echoes a character and moves the cursor on.
    ptytest::writeAt(5, 30, "C", 15);
    ptytest::moveCursor(5, 31);
    kv::presentScreen();
    child.mark("key");
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  const std::string full = run.output.substr(0, run.at("full"));
  EXPECT_NE(full.find("\x1b[?1049h"), std::string::npos) << "the alternate screen";
  EXPECT_NE(full.find("\x1b[?1006h"), std::string::npos) << "SGR mouse reports";
  EXPECT_NE(full.find("Vandrel"), std::string::npos);
  EXPECT_NE(full.find("0=Backup"), std::string::npos);
  EXPECT_NE(full.find("┌──"), std::string::npos);
  EXPECT_EQ(run.between("full", "idle"), 0u) << "nothing changed, nothing sent";
  EXPECT_GT(run.between("idle", "key"), 0u);
  EXPECT_LT(run.between("idle", "key"), 200u) << run.output.substr(run.at("idle"));
  const std::string end = run.after("key");
  EXPECT_NE(end.find(kLeaveAlternateScreen), std::string::npos) << "restored at exit";
  EXPECT_EQ(run.modesAfter, run.modesBefore);
}

TEST(PresenterOnTerminal, TextCursorWhereAndAsTheProgramShowsIt) {
  const PtyRun run = ptytest::runOnPty([](PtyChild& child) {
    freshMachine();
    ptytest::drawMainScreen();
    ptytest::moveCursor(5, 30);
    gfx::_settextcursor(0x0D0E);  // two lines at the bottom
    gfx::_displaycursor(gfx::_GCURSORON);
    kv::presentScreen();
    child.mark("underline");
    gfx::_settextcursor(0x000F);  // the whole cell
    kv::presentScreen();
    child.mark("block");
    ptytest::moveCursor(7, 2);
    kv::presentScreen();
    child.mark("moved");
    gfx::_displaycursor(gfx::_GCURSOROFF);
    kv::presentScreen();
    child.mark("off");
  });
  const std::string first = run.output.substr(0, run.at("underline"));
  const std::size_t shown = first.rfind("\x1b[?25h");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_NE(first.rfind("\x1b[5;30H"), std::string::npos);
  EXPECT_GT(shown, first.rfind("\x1b[5;30H"));
  EXPECT_NE(first.find("\x1b[3 q"), std::string::npos) << "a blinking underline";
  EXPECT_EQ(run.output.substr(run.at("underline"), run.between("underline", "block")), "\x1b[1 q");
  EXPECT_EQ(run.output.substr(run.at("block"), run.between("block", "moved")), "\x1b[7;2H");
  EXPECT_EQ(run.output.substr(run.at("moved"), run.between("moved", "off")), "\x1b[?25l");
}

TEST(PresenterOnTerminal, WithoutAMouseDriverTheTerminalKeepsTheMouse) {
  const PtyRun run = ptytest::runOnPty([](PtyChild& child) {
    freshMachine(false);
    kv::presentScreen();
    child.mark("shown");
  });
  EXPECT_NE(run.output.find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b[?1000h"), std::string::npos);
}

TEST(PresenterOnTerminal, KeysAndClicksReachTheProgram) {
  const PtyRun run = ptytest::runOnPty([](PtyChild& child) {
    freshMachine();
    ptytest::drawMainScreen();
    kv::presentScreen();
    std::string seen;
    child.type("\x1b[Ax\xc3\xa9");
    for (int i = 0; i < 4; ++i) seen += std::to_string(dos::getch()) + " ";
    child.type("\x1b");  // ESC alone: taken as ESC after the pause
    seen += std::to_string(dos::getch()) + " ";
    dos::REGS out{};
    mouseCall(0, out);
    mouseCall(1, out);
    // A click over before the program looks is still seen once.
    child.type("\x1b[<0;70;5M\x1b[<0;70;5m");
    mouseCall(3, out);
    seen += "click " + std::to_string(out.x.bx) + " " + std::to_string(out.x.cx) + " " +
            std::to_string(out.x.dx) + " ";
    mouseCall(3, out);
    seen += "after " + std::to_string(out.x.bx);
    child.report(seen);
  });
  ASSERT_EQ(run.reports.size(), 1u) << run.status;
  EXPECT_EQ(run.reports[0], "0 72 120 130 27 click 1 556 72 after 0");
}

// Mouse motion over a slow link comes in pieces that cut reports short; the
// pause that makes ESC a key runs from the latest piece, so a report cut
// twice in a row is not taken for ESC (which ends the program at its menu).
TEST(PresenterOnTerminal, ReportsCutAcrossReadsAreNotTakenForEscape) {
  const PtyRun run = ptytest::runOnPty([](PtyChild& child) {
    freshMachine();
    dos::REGS out{};
    mouseCall(0, out);
    mouseCall(1, out);
    kv::presentScreen();
    child.type("\x1b[<35;10;5M\x1b[<35;1");
    dos::kbhit();
    ::usleep(45000);
    child.type("1;5M\x1b[<35;1");
    dos::kbhit();
    ::usleep(10000);  // past the pause from the first piece, well within it from the second
    dos::kbhit();
    child.type("2;5M");
    std::string keys;
    while (dos::kbhit()) keys += std::to_string(dos::getch()) + " ";
    mouseCall(3, out);
    child.report("keys [" + keys + "] x " + std::to_string(out.x.cx));
  });
  ASSERT_EQ(run.reports.size(), 1u) << run.status;
  EXPECT_EQ(run.reports[0], "keys [] x 92");
}

TEST(PresenterOnTerminal, F11ChangesTheDisketteAndIsNotAKey) {
  const kvtest::TempTree tree("kvterm");
  const std::filesystem::path dir = tree.path();
  std::filesystem::create_directories(dir / "C");
  std::filesystem::create_directories(dir / "A" / "DISK01");
  const PtyRun run = ptytest::runOnPty([&](PtyChild& child) {
    const std::string drives =
        "C=" + (dir / "C").string() + ";A=floppy:1.44M:" + (dir / "A").string();
    ::setenv("KV_DRIVES", drives.c_str(), 1);
    freshMachine();
    kv::presentScreen();
    child.type("\x1b[23~\x1b[24~x");
    child.report(std::to_string(dos::getch()));
  });
  ASSERT_EQ(run.reports.size(), 1u) << run.status;
  EXPECT_EQ(run.reports[0], std::to_string('x')) << "F11 and F12 are the machine's";
  EXPECT_TRUE(std::filesystem::is_directory(dir / "A" / "DISK02")) << "a fresh diskette in A:";
}

// The diskette in each drive in the window title and, where the window has
// a row to spare, on a line below the screen with the keys that change it.
TEST(PresenterOnTerminal, DisketteNamesInTheTitleAndBelowTheScreen) {
  const kvtest::TempTree tree("kvterm");
  const std::filesystem::path dir = tree.path();
  std::filesystem::create_directories(dir / "C");
  std::filesystem::create_directories(dir / "A" / "DISK01");
  std::filesystem::create_directories(dir / "A" / "DISK02");
  std::filesystem::create_directories(dir / "B");
  const std::string drives = "C=" + (dir / "C").string() +
                             ";A=floppy:1.44M:" + (dir / "A").string() +
                             ";B=floppy:1.2M:" + (dir / "B").string();
  for (int rows : {35, 30}) {
    SCOPED_TRACE(rows);
    const PtyRun run = ptytest::runOnPty(
        [&](PtyChild& child) {
          ::setenv("KV_DRIVES", drives.c_str(), 1);
          freshMachine();
          ptytest::drawMainScreen();
          kv::presentScreen();
          child.mark("shown");
          child.type("\x1b[23~");  // F11
          dos::kbhit();
          kv::presentScreen();
          child.mark("changed");
          child.type("\x1b[23;2~");  // Shift+F11
          dos::kbhit();
          kv::presentScreen();
          child.mark("back");
        },
        rows, 100);
    ptytest::TerminalModel terminal(rows, 100);
    terminal.feed(run.output.substr(0, run.at("shown")));
    const std::string keys = "F11/F12 A:/B: next  Shift+F11/F12 previous";
    EXPECT_EQ(terminal.title(), "2;TEST_PLATFORM_TERMINAL - A: DISK01 (1/2)  B: empty - " + keys);
    const std::string line = "A: DISK01 (1/2)  B: empty    " + keys;
    if (rows > 30) {
      EXPECT_EQ(terminal.text(30, 0, static_cast<int>(line.size())), line);
    }
    EXPECT_EQ(terminal.text(2, 33, 7), "Vandrel") << "the screen itself as it was";
    terminal.feed(run.output.substr(run.at("shown"), run.between("shown", "changed")));
    EXPECT_EQ(terminal.title(), "2;TEST_PLATFORM_TERMINAL - A: DISK02 (2/2)  B: empty - " + keys);
    if (rows > 30) {
      EXPECT_EQ(terminal.text(30, 0, 15), "A: DISK02 (2/2)");
    } else {
      EXPECT_EQ(run.output.find("    " + keys), std::string::npos) << "no row to spare";
    }
    terminal.feed(run.output.substr(run.at("changed"), run.between("changed", "back")));
    EXPECT_EQ(terminal.title(), "2;TEST_PLATFORM_TERMINAL - A: DISK01 (1/2)  B: empty - " + keys);
    // The title as it was comes back at the end, after the last one set.
    EXPECT_LT(run.output.find("\x1b[22;0t"), run.output.find("\x1b]2;"));
    EXPECT_GT(run.output.rfind("\x1b[23;0t"), run.output.rfind("\x1b]2;"));
  }
}

// The line below the screen resets the terminal's colours: cells sent after
// it, with the text cursor shown, must not count on the colours before it.
TEST(PresenterOnTerminal, ColoursAfterTheLineBelowTheScreenShowAsDrawn) {
  const kvtest::TempTree tree("kvterm");
  const std::filesystem::path dir = tree.path();
  std::filesystem::create_directories(dir / "C");
  std::filesystem::create_directories(dir / "A" / "DISK01");
  const std::string drives =
      "C=" + (dir / "C").string() + ";A=floppy:1.44M:" + (dir / "A").string();
  const PtyRun run = ptytest::runOnPty(
      [&](PtyChild& child) {
        ::setenv("KV_DRIVES", drives.c_str(), 1);
        freshMachine();
        ptytest::drawMainScreen();
        // On the frame, in the colours of the last cell the screen sends.
        ptytest::moveCursor(30, 1);
        gfx::_displaycursor(gfx::_GCURSORON);
        kv::presentScreen();
        gfx::_setcolor(7);
        gfx::_rectangle(gfx::_GFILLINTERIOR, 80, 280, 240, 330);
        kv::presentScreen();
        child.mark("changed");
        child.type("\x0c");  // Ctrl-L: everything sent again
        dos::kbhit();
        kv::presentScreen();
        child.mark("repainted");
      },
      35, 80);
  ptytest::TerminalModel changed(35, 80);
  changed.feed(run.output.substr(0, run.at("changed")));
  ptytest::TerminalModel repainted(35, 80);
  repainted.feed(run.output.substr(0, run.at("repainted")));
  for (int row = 0; row < 30; ++row) {
    for (int column = 0; column < 80; ++column) {
      EXPECT_TRUE(changed.at(row, column) == repainted.at(row, column))
          << "row " << row << " column " << column;
    }
  }
}

TEST(PresenterOnTerminal, PointerFollowsTheMouseWhileShown) {
  const PtyRun run = ptytest::runOnPty([](PtyChild& child) {
    freshMachine();
    ptytest::drawMainScreen();
    dos::REGS out{};
    mouseCall(0, out);
    kv::presentScreen();
    child.mark("hidden");
    mouseCall(1, out);
    child.type("\x1b[<35;40;20M");  // moved there, no button down
    dos::kbhit();
    kv::presentScreen();
    child.mark("shown");
    mouseCall(2, out);
    kv::presentScreen();
    child.mark("hidden again");
  });
  ptytest::TerminalModel terminal;
  terminal.feed(run.output.substr(0, run.at("shown")));
  // A blank black cell turns white where the pointer is.
  EXPECT_EQ(terminal.at(19, 39).background, "2;255;255;255");
  terminal.feed(run.output.substr(run.at("shown"), run.between("shown", "hidden again")));
  EXPECT_EQ(terminal.at(19, 39).background, "2;0;0;0");
}

TEST(PresenterOnTerminal, CtrlCEndsWithStatus130AndRestores) {
  const PtyRun run = ptytest::runOnPty([](PtyChild& child) {
    freshMachine();
    ptytest::drawMainScreen();
    kv::presentScreen();
    child.type("\x03");
    dos::getch();
    std::_Exit(99);  // not reached
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 130);
  EXPECT_NE(run.output.find(kLeaveAlternateScreen), std::string::npos);
  EXPECT_EQ(run.modesAfter, run.modesBefore);
}

TEST(PresenterOnTerminal, SignalsAndCrashesRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT}) {
    const PtyRun run = ptytest::runOnPty([signal](PtyChild&) {
      freshMachine();
      ptytest::drawMainScreen();
      kv::presentScreen();
      ::raise(signal);
      std::_Exit(99);  // not reached
    });
    SCOPED_TRACE(strsignal(signal));
    if (signal == SIGINT) {
      ASSERT_TRUE(WIFEXITED(run.status));
      EXPECT_EQ(WEXITSTATUS(run.status), 130);
    } else {
      ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
      EXPECT_EQ(WTERMSIG(run.status), signal);
    }
    const std::size_t left = run.output.rfind(kLeaveAlternateScreen);
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(run.output.find("\x1b[?1000l"), std::string::npos) << "mouse reports off";
    EXPECT_EQ(run.modesAfter, run.modesBefore);
  }
}

// The machine's mapping goes before the process does (at exit, or between
// test cases); a window change or a signal after that must touch nothing of it.
TEST(PresenterOnTerminal, SignalsAfterTheMachineIsGoneTouchNothingOfIt) {
  for (int signal : {SIGWINCH, SIGTERM}) {
    const PtyRun run = ptytest::runOnPty([signal](PtyChild&) {
      freshMachine();
      ptytest::drawMainScreen();
      kv::presentScreen();
      kv::Machine::resetForTesting();  // unmaps the machine, as its end does
      ::raise(signal);
      std::_Exit(0);
    });
    SCOPED_TRACE(strsignal(signal));
    if (signal == SIGWINCH) {
      ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    } else {
      ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
      EXPECT_EQ(WTERMSIG(run.status), signal);
      EXPECT_NE(run.output.rfind(kLeaveAlternateScreen), std::string::npos);
    }
  }
}

// A program in a background process group whose parent is gone cannot set
// the terminal up; waiting for a key must still wait, not spin.
TEST(PresenterOnTerminal, InputWaitsWhenTheTerminalCannotBeClaimed) {
  const PtyRun run = ptytest::runOnPty([](PtyChild& child) {
    int done[2];
    if (::pipe(done) != 0) std::_Exit(110);
    const pid_t middle = ::fork();
    if (middle == 0) {
      const pid_t parent = ::getpid();
      if (::fork() != 0) std::_Exit(0);
      ::close(done[0]);
      ::setpgid(0, 0);
      while (::getppid() == parent) ::usleep(1000);  // orphaned once the middle one ends
      ::signal(SIGTTOU, SIG_DFL);
      freshMachine();
      kv::presentScreen();
      struct termios modes {};
      ::tcgetattr(STDIN_FILENO, &modes);
      const auto start = std::chrono::steady_clock::now();
      dos::kbhit();
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      child.report(std::string((modes.c_lflag & ICANON) ? "not claimed" : "claimed") +
                   (waited.count() >= 10 ? " waited" : " returned at once"));
      std::_Exit(0);
    }
    ::close(done[1]);
    ::waitpid(middle, nullptr, 0);
    char byte;
    while (::read(done[0], &byte, 1) > 0) {
    }
  });
  ASSERT_EQ(run.reports.size(), 1u) << run.status;
  EXPECT_EQ(run.reports[0], "not claimed waited");
}

TEST(PresenterOnTerminal, LastTextScreenStaysOnTheNormalScreen) {
  const PtyRun run = ptytest::runOnPty([](PtyChild&) {
    freshMachine();
    ptytest::drawMainScreen();
    kv::presentScreen();
    gfx::_setvideomode(gfx::_TEXTC80);
    ptytest::writeAt(1, 1, "Insert diskette", 7);
    ptytest::writeAt(3, 1, "Done", 7);
    kv::presentScreen();
  });
  const std::size_t left = run.output.rfind(kLeaveAlternateScreen);
  ASSERT_NE(left, std::string::npos);
  const std::string leftover = "Insert diskette\r\n\r\nDone\r\n";
  ASSERT_GE(run.output.size(), left + leftover.size());
  EXPECT_EQ(run.output.substr(run.output.size() - leftover.size()), leftover);
}

// Below 30 rows a terminal shows a window of the screen that follows what
// changed and the text cursor; the wheel scrolls it; clicks land on what it shows.
TEST(PresenterOnTerminal, WindowOfAShortTerminalFollowsTheFocus) {
  const PtyRun run = ptytest::runOnPty(
      [](PtyChild& child) {
        freshMachine();
        dos::REGS out{};
        mouseCall(0, out);
        ptytest::drawMainScreen();
        gfx::_displaycursor(gfx::_GCURSORON);
        ptytest::moveCursor(3, 77);  // the function code
        kv::presentScreen();
        child.mark("menu");
        gfx::_displaycursor(gfx::_GCURSOROFF);
        ptytest::writeAt(29, 20, "Include Sub Directories", 15);
        kv::presentScreen();
        child.mark("question");
        child.type("\x1b[<64;10;5M");  // the wheel turned up a step
        dos::kbhit();
        kv::presentScreen();
        child.mark("wheel");
        child.type("\x1b[<0;70;5M\x1b[<0;70;5m");
        mouseCall(3, out);
        child.report(std::to_string(out.x.dx));
      },
      24, 80);
  ptytest::TerminalModel terminal(24, 80);
  terminal.feed(run.output.substr(0, run.at("menu")));
  // The changes of the whole screen do not fit: their foot, then the cursor's row.
  EXPECT_EQ(terminal.text(0, 33, 7), "Vandrel");
  EXPECT_EQ(terminal.text(0, 79), "▲");
  EXPECT_EQ(terminal.text(23, 79), "▼");
  terminal.feed(run.output.substr(run.at("menu"), run.between("menu", "question")));
  EXPECT_EQ(terminal.text(23, 19, 23), "Include Sub Directories");
  EXPECT_EQ(terminal.text(23, 79), "▼") << "the frame's foot below";
  terminal.feed(run.output.substr(run.at("question"), run.between("question", "wheel")));
  // Three rows up: from screen row 3 (from 1) on, the question hidden below.
  EXPECT_EQ(terminal.text(0, 33, 7), "Vandrel");
  EXPECT_EQ(terminal.text(0, 79), "▲");
  ASSERT_EQ(run.reports.size(), 1u) << run.status;
  // Terminal row 5 shows screen row 7, whose pointer sits at y = 16 * 6 + 8.
  EXPECT_EQ(run.reports[0], "104");
}

TEST(PresenterOnTerminal, SmallWindowShowsANoticeUntilItGrows) {
  const PtyRun run = ptytest::runOnPty(
      [](PtyChild& child) {
        freshMachine();
        ptytest::drawMainScreen();
        kv::presentScreen();
        child.mark("small");
        struct winsize size {};
        size.ws_row = 30;
        size.ws_col = 100;
        ::ioctl(STDOUT_FILENO, TIOCSWINSZ, &size);  // SIGWINCH comes to us
        kv::presentScreen();
        child.mark("large");
        child.type("\x0c");  // Ctrl-L
        dos::kbhit();
        kv::presentScreen();
        child.mark("repainted");
      },
      19, 80);
  const std::string small = run.output.substr(0, run.at("small"));
  EXPECT_NE(small.find("Please make this window at least 80x30"), std::string::npos);
  EXPECT_EQ(small.find("Vandrel"), std::string::npos);
  const std::string large = run.output.substr(run.at("small"), run.between("small", "large"));
  EXPECT_NE(large.find("Vandrel"), std::string::npos);
  EXPECT_GT(run.between("large", "repainted"), 2400u) << "every cell again";
}

// Waits, without waiting for input, until the terminal shows what video
// memory holds now; false after 5 s.
bool presentedSoon() {
  for (int i = 0; i < 500; ++i) {
    {
      kv::Machine::Lock lock(kv::Machine::instance());
      if (kv::machine().terminal.presentedGeneration == kv::machine().video.generation) {
        return true;
      }
    }
    ::usleep(10000);
  }
  return false;
}

// Written under the lock, so the text is presented whole or not at all.
void writeWhole(int row, const char* text) {
  kv::Machine::Lock lock(kv::Machine::instance());
  ptytest::writeAt(row, 4, text, 15);
}

TEST(PresenterOnTerminal, OutputShowsWhileNoInputIsAwaited) {
  const PtyRun run = ptytest::runOnPty([](PtyChild& child) {
    freshMachine();
    ptytest::drawMainScreen();
    kv::presentScreen();
    child.mark("drawn");
    EXPECT_EQ(dos::kbhit(), 0);  // a look for a key first, after which the presenter rests
    writeWhole(20, "Copying");   // the program's own work
    child.report(presentedSoon() ? "own shown" : "own not shown");
    child.mark("own work");
    const pid_t command = ::fork();
    if (command == 0) {
      // A command the program waits for, writing to the shared screen.
      writeWhole(21, "Progress");
      child.report(presentedSoon() ? "command shown" : "command not shown");
      child.mark("command wrote");
      std::_Exit(0);
    }
    ::waitpid(command, nullptr, 0);
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(run.reports, (std::vector<std::string>{"own shown", "command shown"}));
  const std::string own = run.output.substr(run.at("drawn"), run.between("drawn", "own work"));
  EXPECT_NE(own.find("Copying"), std::string::npos) << own;
  const std::string command =
      run.output.substr(run.at("own work"), run.between("own work", "command wrote"));
  EXPECT_NE(command.find("Progress"), std::string::npos) << command;
  EXPECT_NE(run.after("command wrote").find(kLeaveAlternateScreen), std::string::npos);
  EXPECT_EQ(run.modesAfter, run.modesBefore);
}

// What the text screen holds at the end reaches the normal screen once,
// whether or not anything was shown before.
TEST(PresenterOnTerminal, ProgramEndingBeforeItDrewLeavesItsTextScreen) {
  struct Case {
    const char* name;
    bool presentFirst;
    bool clearAfter;
  };
  for (const Case& c : {Case{"never drew", false, false}, Case{"cleared", false, true},
                        Case{"drew", true, false}}) {
    SCOPED_TRACE(c.name);
    const PtyRun run = ptytest::runOnPty([&c](PtyChild&) {
      freshMachine();
      if (c.presentFirst) kv::presentScreen();
      dos::printf("Read Error kvcfig.cfg: %s\n", "short file");
      if (c.clearAfter) gfx::_clearscreen(gfx::_GCLEARSCREEN);
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    const std::string message = "Read Error kvcfig.cfg: short file\r\n";
    if (c.presentFirst) {
      const std::size_t left = run.output.rfind(kLeaveAlternateScreen);
      ASSERT_NE(left, std::string::npos);
      const std::string after = run.output.substr(left);
      EXPECT_TRUE(after.ends_with(message)) << after;
      EXPECT_EQ(after.find(message), after.size() - message.size()) << "once";
    } else {
      EXPECT_EQ(run.output, c.clearAfter ? "" : message) << "the terminal is never set up";
    }
  }
}

TEST(PresenterOnTerminal, CtrlCEndsACommandThatOnlyWrites) {
  const PtyRun run = ptytest::runOnPty([](PtyChild& child) {
    freshMachine();
    ptytest::drawMainScreen();
    kv::presentScreen();
    const pid_t command = ::fork();
    if (command == 0) {
      for (int i = 0; i < 400; ++i) {
        dos::printf("line %d\n", i);
        ::usleep(5000);
      }
      std::_Exit(99);
    }
    child.type("\x03");
    int status = 0;
    ::waitpid(command, &status, 0);
    child.report("command " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                 ", key waiting " + std::to_string(dos::kbhit()));
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << "the program that waited goes on";
  EXPECT_EQ(run.reports, std::vector<std::string>{"command 130, key waiting 0"});
  EXPECT_EQ(run.modesAfter, run.modesBefore);
}

}  // namespace

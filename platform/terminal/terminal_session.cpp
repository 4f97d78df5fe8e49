#include "platform/terminal/terminal_session.h"

#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/core/exit_status.h"
#include "platform/core/host_io.h"
#include "platform/core/machine.h"
#include "platform/terminal/background_presenter.h"
#include "platform/terminal/cp437.h"

namespace kv {

namespace {

bool live = false;
pid_t machineCreator = 0;  // the process that made the machine, when live
std::uint64_t epoch = 0;
// For the signal handlers: cleared before the machine's mapping goes.
std::atomic<TerminalState*> sharedTerminal{nullptr};
// Set by SIGWINCH. Kept in the process, not in the machine: a signal can
// come after the machine's mapping is gone.
std::atomic<bool> windowChanged{false};

// The owner's way back, kept ready so a signal handler can use it as is.
std::atomic<pid_t> ownerPid{0};
struct termios savedModes;
char restoreBytes[256];
std::size_t restoreLength = 0;

// The title as it was, kept on the terminal's own stack of titles.
constexpr const char* kPushTitle = "\x1b[22;0t";
constexpr const char* kPopTitle = "\x1b[23;0t";

constexpr int kRestoringSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                     SIGABRT, SIGBUS,  SIGFPE, SIGILL};

// Once a signal handler has put the terminal back, the background presenter
// must not draw over the normal screen: either it sees the flag before it
// writes, or the handler sees its write under way and lets it finish.
std::atomic<bool> terminalRestored{false};
std::atomic<bool> backgroundWriting{false};
thread_local bool onBackgroundThread = false;

std::unique_ptr<BackgroundPresenter>& backgroundSlot() {
  // Never destroyed: it is stopped from the end hooks, after static destructors.
  static auto* slot = new std::unique_ptr<BackgroundPresenter>;
  return *slot;
}

void stopBackgroundPresenter() {
  auto& slot = backgroundSlot();
  // A forked copy of the process has the object but not the thread.
  if (slot && slot->creator() == ::getpid()) {
    slot.reset();
  }
}

void waitForBackgroundWrite() {
  const struct timespec pause { 0, 1000000 };
  for (int waited = 0; waited < 100 && backgroundWriting.load(); ++waited) {
    ::nanosleep(&pause, nullptr);
  }
}

std::optional<TerminalCapabilities>& capabilitiesSlot() {
  static std::optional<TerminalCapabilities> slot;
  return slot;
}

// A terminal that refuses bytes is gone: there is no one left to tell.
void sendToTerminal(const char* bytes, std::size_t length) {
  static_cast<void>(writeAll(STDOUT_FILENO, bytes, length));
}

// Only what is safe in a signal handler: write, tcsetattr, nanosleep,
// lock-free atomics.
void restoreModes() {
  terminalRestored.store(true);
  waitForBackgroundWrite();
  sendToTerminal(restoreBytes, restoreLength);
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes);
  if (TerminalState* terminal = sharedTerminal.load()) {
    std::atomic_ref<std::uint8_t>(terminal->active).store(0);
  }
}

void onRestoringSignal(int signal) {
  if (ownsTerminal()) {
    restoreModes();
    ownerPid.store(0);
  }
  if (signal == SIGINT) {
    ::_exit(kExitInterrupted);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void onWindowChange(int) { windowChanged.store(true); }

void releaseTerminal() {
  if (!ownsTerminal()) {
    return;
  }
  // Before the lock: the thread may be waiting for it.
  stopBackgroundPresenter();
  Machine::Lock lock(Machine::instance());
  restoreModes();
  ownerPid.store(0);
  const std::string leftover = textScreenLeftover(machine().video);
  sendToTerminal(leftover.data(), leftover.size());
  for (int signal : kRestoringSignals) {
    ::signal(signal, SIG_DFL);
  }
}

// A program that ends before anything showed its screen (a message and
// out) still leaves its text screen on the normal screen.
void leaveUnshownScreen() {
  if (machineCreator != ::getpid()) {
    return;  // a forked copy
  }
  Machine::Lock lock(Machine::instance());
  if (std::atomic_ref<std::uint8_t>(machine().terminal.everSetUp).load()) {
    return;
  }
  const std::string leftover = textScreenLeftover(machine().video);
  sendToTerminal(leftover.data(), leftover.size());
}

void append(std::string& out, const std::string& piece) { out += piece; }

// This program's name, upper-cased as DOS showed it.
void programName(char* name, std::size_t size) {
  std::size_t length = 0;
  for (const char* c = program_invocation_short_name; *c != '\0' && length + 1 < size; ++c) {
    name[length++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  name[length] = '\0';
}

}  // namespace

void startTerminalProcess() {
  ++epoch;
  live = !headless();
  sharedTerminal.store(&machine().terminal);
  ownerPid.store(0);
  machineCreator = 0;
  if (live && Machine::instance().created()) {
    machineCreator = ::getpid();
    onProcessEnd(leaveUnshownScreen);
  }
  if (live) {
    struct sigaction action {};
    action.sa_handler = onWindowChange;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, nullptr);
  }
}

void endTerminalProcess() {
  // Its thread presents from the mapping.
  stopBackgroundPresenter();
  sharedTerminal.store(nullptr);
}

bool liveTerminal() { return live; }

bool takeWindowChange() { return windowChanged.exchange(false); }

std::uint64_t machineEpoch() { return epoch; }

const TerminalCapabilities& terminalCapabilities() {
  auto& slot = capabilitiesSlot();
  if (!slot) {
    slot = loadTerminalCapabilities();
  }
  return *slot;
}

bool claimTerminal(TerminalState& terminal) {
  if (std::atomic_ref<std::uint8_t>(terminal.active).load()) {
    return true;
  }
  if (!live || ::tcgetattr(STDIN_FILENO, &savedModes) != 0) {
    return false;
  }
  struct termios raw = savedModes;
  // Keys one by one, unechoed, Ctrl-C and Ctrl-S as keys; output still
  // translated so what is left at the end prints as lines.
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
    return false;
  }

  const TerminalCapabilities& caps = terminalCapabilities();
  std::string restore = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?7h";
  append(restore, caps.resetCursorStyle);
  append(restore, caps.showCursor);
  append(restore, caps.leaveAlternateScreen);
  restore += kPopTitle;
  restoreLength = std::min(restore.size(), sizeof restoreBytes);
  std::memcpy(restoreBytes, restore.data(), restoreLength);

  std::string setup = kPushTitle;
  setup += caps.enterAlternateScreen;
  // No autowrap: a character in the last column never scrolls the screen.
  setup += "\x1b[?7l";
  append(setup, caps.hideCursor);
  if (machine().input.mouse.installed) {
    // Mouse reports in SGR form, motion included so the pointer follows the
    // mouse. Without a mouse driver the terminal keeps its own use of it.
    setup += "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
  }
  setup += "\x1b[0m\x1b[H\x1b[2J";
  writeTerminal(setup);

  struct sigaction action {};
  action.sa_handler = onRestoringSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kRestoringSignals) {
    ::sigaction(signal, &action, nullptr);
  }

  ownerPid.store(::getpid());
  terminalRestored.store(false);
  std::atomic_ref<std::uint8_t>(terminal.active).store(1);
  std::atomic_ref<std::uint8_t>(terminal.everSetUp).store(1);
  terminal.colourDepth = caps.colourDepth;
  terminal.shownRows = 0;
  terminal.cursorShown = 0;
  terminal.cursorRow = -1;
  terminal.cursorColumn = -1;
  terminal.cursorStyle = 0;
  terminal.pen.known = 0;
  terminal.noticeShown = 0;
  terminal.shownTitle[0] = '\0';
  terminal.shownStatusLine[0] = '\0';
  programName(terminal.program, sizeof terminal.program);
  terminal.resizePending = 1;
  onProcessEnd(releaseTerminal);
  // Registered after everything the thread uses was made, so at exit it
  // stops before their destructors run.
  static const bool stopsAtExit = std::atexit(stopBackgroundPresenter) == 0;
  (void)stopsAtExit;
  backgroundSlot() = std::make_unique<BackgroundPresenter>();
  return true;
}

void writeTerminal(const std::string& bytes) {
  if (!onBackgroundThread) {
    sendToTerminal(bytes.data(), bytes.size());
    return;
  }
  backgroundWriting.store(true);
  if (!terminalRestored.load()) {
    sendToTerminal(bytes.data(), bytes.size());
  }
  backgroundWriting.store(false);
}

bool ownsTerminal() {
  const pid_t owner = ownerPid.load();
  return owner != 0 && owner == ::getpid();
}

void markBackgroundWriter() { onBackgroundThread = true; }

void wakeBackgroundPresenter() {
  auto& slot = backgroundSlot();
  if (slot && slot->creator() == ::getpid()) {
    slot->wake();
  }
}

std::string textScreenLeftover(const VideoMemory& video) {
  auto blank = [](std::uint16_t entry) {
    const std::uint8_t code = static_cast<std::uint8_t>(entry & 0xFF);
    return code == 0 || code == ' ' || code == 0xFF;
  };
  int lastRow = -1;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      if (!blank(video.text[row][column])) {
        lastRow = row;
        break;
      }
    }
  }
  std::string out;
  char utf8[4];
  for (int row = 0; row <= lastRow; ++row) {
    int end = kGridColumns;
    while (end > 0 && blank(video.text[row][end - 1])) {
      --end;
    }
    for (int column = 0; column < end; ++column) {
      const std::uint16_t entry = video.text[row][column];
      const char32_t glyph = blank(entry) ? U' ' : cp437ToUnicode(entry & 0xFF);
      out.append(utf8, appendUtf8(utf8, glyph));
    }
    out += '\n';
  }
  return out;
}

void breakProgram() { std::exit(kExitInterrupted); }

}  // namespace kv

// KVMENU itself in a tmux pane (80x30 unless a test needs more): what a person sees and does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/shell_output.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using kvtest::shellOutput;

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One tmux server of its own, one pane (80x30 unless told) running KVMENU
// on temporary drives, and the shell around it recording what the terminal
// was like before and after.
class KvmenuPane {
 public:
  // diskette: A: holds a blank diskette, else none.
  explicit KvmenuPane(int columns = 80, int rows = 30, bool diskette = false) {
    fs::create_directories(dir_ / "C" / "WORK");
    fs::create_directories(dir_ / "A");
    if (diskette) fs::create_directories(dir_ / "A" / "DISK01");
    socket_ = (dir_ / "s").string();
    const std::string program = std::string(KV_BIN_DIR) + "/kvmenu";
    const std::string drives =
        "C=" + (dir_ / "C").string() + ";A=floppy:1.44M:" + (dir_ / "A").string();
    // The inner shell execs KVMENU under its own pid, so a test can signal it.
    const std::string inner = "echo $$ > " + file("pid") + "; exec " + quoted(program);
    const std::string script = "cd " + quoted((dir_ / "C").string()) + " && stty -a > " +
                               file("before") + "; env -u KV_KEYS -u KV_KEYS_FILE -u " +
                               "KV_SCREEN_DUMP -u KV_MACHINE KV_DRIVES=" + quoted(drives) +
                               " sh -c " + quoted(inner) + "; echo $? > " + file("status") +
                               "; stty -a > " + file("after") + "; echo SHELL-IS-BACK; sleep 120";
    shellOutput(tmux() + " -f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
                std::to_string(rows) + " -s kv " + quoted(script));
  }
  ~KvmenuPane() { shellOutput(tmux() + " kill-server 2>/dev/null"); }

  std::vector<std::string> screen() const {
    std::vector<std::string> lines;
    std::stringstream text(shellOutput(tmux() + " capture-pane -p -t kv"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  // The text at a text position (from 1), as many characters as expected holds.
  std::string at(int row, int column, const std::string& expected) const {
    return cellsAt(screen(), row, column, expected);
  }
  static std::string cellsAt(const std::vector<std::string>& lines, int row, int column,
                             const std::string& expected) {
    if (row < 1 || static_cast<std::size_t>(row) > lines.size()) return "";
    // Columns count characters, not bytes: walk the UTF-8 line.
    const std::string& line = lines[static_cast<std::size_t>(row - 1)];
    std::size_t byte = 0;
    for (int c = 1; c < column && byte < line.size(); ++c) {
      do ++byte;
      while (byte < line.size() && (static_cast<unsigned char>(line[byte]) & 0xC0) == 0x80);
    }
    return line.substr(std::min(byte, line.size()), expected.size());
  }
  bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
  }
  bool waitForMainScreen() const {
    return waitFor([&] { return at(3, 34, "Vandrel") == "Vandrel"; });
  }
  // Types bytes at the pane as a terminal would send them.
  void send(const std::string& bytes) const {
    std::string hex;
    char digits[4];
    for (unsigned char byte : bytes) {
      std::snprintf(digits, sizeof digits, " %02x", byte);
      hex += digits;
    }
    shellOutput(tmux() + " send-keys -t kv -H" + hex);
  }
  // Types a key by its tmux name (S-F11), as tmux sends it.
  void sendKey(const std::string& name) const { shellOutput(tmux() + " send-keys -t kv " + name); }
  void putInBox(const std::string& diskette) const {
    fs::create_directories(dir_ / "A" / diskette);
  }
  void click(int row, int column, int button = 0) const {
    const std::string report = "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) +
                               ";" + std::to_string(row);
    send(report + "M" + report + "m");
  }
  // A file on the pane's drives, relative to their directory ("C/WORK/A.TXT").
  void hostFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream(dir_ / relative) << bytes;
  }
  // The shell records the terminal's modes after the status: wait for both.
  bool waitForEnd() const {
    return waitFor([&] { return !status().empty() && !modesAfter().empty(); });
  }
  // The pane's title, and what tmux calls it before a program sets one.
  std::string title() const { return format("#{pane_title}"); }
  std::string host() const { return format("#{host}"); }
  std::string status() const { return slurp(dir_ / "status"); }
  std::string modesBefore() const { return slurp(dir_ / "before"); }
  std::string modesAfter() const { return slurp(dir_ / "after"); }
  pid_t pid() const { return static_cast<pid_t>(std::atoi(slurp(dir_ / "pid").c_str())); }
  bool shellIsBack() const {
    return waitFor([&] {
      for (const std::string& line : screen())
        if (line.find("SHELL-IS-BACK") != std::string::npos) return true;
      return false;
    });
  }

 private:
  std::string tmux() const { return "tmux -S " + quoted(socket_); }
  std::string format(const char* text) const {
    std::string value = shellOutput(tmux() + " display-message -p -t kv " + quoted(text));
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  std::string file(const char* name) const { return quoted((dir_ / name).string()); }
  kvtest::TempTree tree_{"kvtmux"};
  const fs::path dir_ = tree_.path();
  std::string socket_;
};

class KvmenuInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (shellOutput("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(std::string(KV_BIN_DIR) + "/kvmenu")) GTEST_SKIP() << "kvmenu is not built";
  }
};

TEST_F(KvmenuInTmux, MainScreenAppearsAndEscGivesTheShellBack) {
  KvmenuPane pane;
  ASSERT_TRUE(pane.waitForMainScreen()) << ::testing::PrintToString(pane.screen());
  const std::vector<std::string> lines = pane.screen();
  struct Text {
    int row, column;
    std::string text;
  };
  const Text texts[] = {
      {3, 68, "Function"},
      {4, 68, "0=Backup"},
      {8, 68, "4=File Dir"},
      {13, 68, "9=Tree"},
      {5, 4, "From Drive Designation:"},
      {7, 4, "From File Name:"},
      {10, 4, "To File Name:"},
      {15, 3, "Current Directory:"},
      {15, 68, "Found:"},
      {12, 22, "Enter Function Code - ESC To Terminate"},
      // The outlined boxes as box drawing.
      {1, 2, "┌──"},
      {1, 78, "─┐"},
      {2, 2, "│"},
      {2, 79, "│"},
      {14, 2, "└──"},
      {14, 78, "─┘"},
      {16, 2, "┌"},
      {28, 2, "└"},
  };
  for (const Text& t : texts) {
    EXPECT_EQ(KvmenuPane::cellsAt(lines, t.row, t.column, t.text), t.text)
        << "at (" << t.row << ", " << t.column << ")";
  }

  pane.send("\x1b");
  ASSERT_TRUE(pane.waitForEnd());
  EXPECT_EQ(pane.status(), "0\n");
  ASSERT_TRUE(pane.shellIsBack());
  for (const std::string& line : pane.screen()) {
    EXPECT_EQ(line.find("Vandrel"), std::string::npos) << "the alternate screen is gone";
  }
  EXPECT_EQ(pane.modesAfter(), pane.modesBefore());
}

TEST_F(KvmenuInTmux, SigtermGivesTheTerminalBack) {
  KvmenuPane pane;
  ASSERT_TRUE(pane.waitForMainScreen());
  ASSERT_GT(pane.pid(), 0);
  ASSERT_EQ(::kill(pane.pid(), SIGTERM), 0);
  ASSERT_TRUE(pane.waitForEnd());
  EXPECT_EQ(pane.status(), "143\n");
  ASSERT_TRUE(pane.shellIsBack());
  EXPECT_EQ(pane.modesAfter(), pane.modesBefore());
}

TEST_F(KvmenuInTmux, BothButtonsAtTheFunctionPromptEndTheProgram) {
  KvmenuPane pane;
  ASSERT_TRUE(pane.waitForMainScreen());
  pane.click(20, 40, 1);  // the middle button stands for both
  ASSERT_TRUE(pane.waitForEnd());
  EXPECT_EQ(pane.status(), "0\n");
  EXPECT_EQ(pane.modesAfter(), pane.modesBefore());
}

// A click on a label does what typing its digit does.
TEST_F(KvmenuInTmux, ClickOnAFunctionLabelIsTaken) {
  KvmenuPane typed;
  ASSERT_TRUE(typed.waitForMainScreen());
  const std::vector<std::string> menu = typed.screen();
  typed.send("2");
  const bool typingShows = typed.waitFor([&] { return typed.screen() != menu; }, 2000);
  if (!typingShows) {
    GTEST_SKIP() << "a function code taken at the prompt leaves no trace yet";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<std::string> afterTyping = typed.screen();

  KvmenuPane clicked;
  ASSERT_TRUE(clicked.waitForMainScreen());
  clicked.click(6, 70);  // "2=Copy"
  EXPECT_TRUE(clicked.waitFor([&] { return clicked.screen() == afterTyping; }, 5000))
      << ::testing::PrintToString(clicked.screen());
}

// The pids of a process's children, from the host's process table.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::stringstream pids(shellOutput("pgrep -P " + std::to_string(parent)));
  for (pid_t pid; pids >> pid;) children.push_back(pid);
  return children;
}

// SIGTERM while the interpreter kvmenu started waits at BACKUP's prompt: the
// interpreter ends first, then kvmenu puts the terminal back.
TEST_F(KvmenuInTmux, SigtermEndsTheInterpreterItStarted) {
  KvmenuPane pane(80, 30, true);
  pane.hostFile("C/WORK/A.TXT", "a file to back up");
  ASSERT_TRUE(pane.waitForMainScreen());
  // Backup of C:\WORK without sub-directories to A:, past the estimate and
  // the confirmation.
  for (const char* key : {"0", "\x1b[B", "\r", "\r", "\r", "\r", "n", "\r", "x", "x"}) {
    pane.send(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const std::string prompt = "Strike any key when ready . . .";
  ASSERT_TRUE(pane.waitFor([&] {
    for (const std::string& line : pane.screen())
      if (line.find(prompt) != std::string::npos) return true;
    return false;
  })) << ::testing::PrintToString(pane.screen());
  const std::vector<pid_t> children = childrenOf(pane.pid());
  ASSERT_EQ(children.size(), 1u) << "the interpreter";

  ASSERT_EQ(::kill(pane.pid(), SIGTERM), 0);
  ASSERT_TRUE(pane.waitForEnd());
  EXPECT_EQ(pane.status(), "143\n");
  EXPECT_EQ(::kill(children[0], 0), -1) << "the interpreter is still there";
  EXPECT_EQ(pane.modesAfter(), pane.modesBefore());
  if (::kill(children[0], 0) == 0) ::kill(children[0], SIGKILL);
}

// A button held down over "Y=Yes" answers the question and nothing after it.
TEST_F(KvmenuInTmux, AHeldButtonAnswersOnePromptOnly) {
  KvmenuPane pane;
  ASSERT_TRUE(pane.waitForMainScreen());
  const std::string question = "Include Sub Directories - ( Y=Yes  N=No )";
  // Xcopy of C:\WORK: its directory picked, the three prompts accepted.
  for (const char* key : {"3", "\x1b[B", "\r", "\r", "\r", "\r"}) {
    pane.send(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(pane.waitFor([&] { return pane.at(29, 20, question) == question; }));
  pane.send("\x1b[<0;50;29M");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  pane.send("\x1b[<0;50;29m");
  const std::string prompt = "Enter To Drive Spec., Such As A:, PGDN or ESC";
  EXPECT_TRUE(pane.waitFor([&] { return pane.at(12, 18, prompt) == prompt; }))
      << ::testing::PrintToString(pane.screen());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(pane.at(12, 18, prompt), prompt) << ::testing::PrintToString(pane.screen());
}

// A window of the usual 24 or 25 rows shows what is being asked: the list
// and the question below it, then the prompt and its field; the wheel
// brings the top of the screen into view.
TEST_F(KvmenuInTmux, ShortWindowShowsTheListThePromptsAndScrolls) {
  for (int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    KvmenuPane pane(80, rows);
    auto shows = [&pane](const std::string& text) {
      for (const std::string& line : pane.screen())
        if (line.find(text) != std::string::npos) return true;
      return false;
    };
    ASSERT_TRUE(pane.waitFor([&] { return shows("Enter Function Code - ESC To Terminate"); }))
        << ::testing::PrintToString(pane.screen());
    EXPECT_EQ(pane.at(rows, 80, "▼"), "▼") << "rows hidden below";
    pane.send("4");  // File Dir: the directory list first
    ASSERT_TRUE(pane.waitFor([&] { return shows("C:\\WORK") && shows("Use Up/Down"); }))
        << ::testing::PrintToString(pane.screen());
    EXPECT_EQ(pane.at(rows, 12, "Use Up/Down"), "Use Up/Down") << "row 29 at the window's foot";
    pane.send("\r");
    ASSERT_TRUE(pane.waitFor([&] {
      return shows("Enter From Drive Spec.") && shows("From Drive Designation:   C:");
    })) << ::testing::PrintToString(pane.screen());
    pane.send("\x1b[<64;10;5M\x1b[<64;10;5M");  // the wheel, two steps up
    EXPECT_TRUE(pane.waitFor([&] { return pane.at(1, 2, "┌──") == "┌──"; }))
        << ::testing::PrintToString(pane.screen());
  }
}

// In a window with rows to spare: the title and the line below the screen
// name the diskettes and their keys and follow F11 and Shift+F11 (as tmux
// sends them); at the end the title is as it was.
TEST_F(KvmenuInTmux, DiskettesInTheTitleAndBelowTheScreen) {
  KvmenuPane pane(100, 35);
  ASSERT_TRUE(pane.waitForMainScreen());
  const std::string keys = "F11 A: next  Shift+F11 previous";
  EXPECT_TRUE(pane.waitFor([&] { return pane.title() == "KVMENU - A: empty - " + keys; }))
      << pane.title();
  EXPECT_EQ(pane.at(31, 1, "A: empty    " + keys), "A: empty    " + keys);
  pane.putInBox("DISK01");
  pane.putInBox("DISK02");
  struct Turn {
    const char* key;
    const char* diskette;
  };
  for (const Turn& turn : {Turn{"F11", "A: DISK01 (1/2)"}, Turn{"F11", "A: DISK02 (2/2)"},
                           Turn{"S-F11", "A: DISK01 (1/2)"}}) {
    pane.sendKey(turn.key);
    const std::string diskette = turn.diskette;
    EXPECT_TRUE(pane.waitFor([&] { return pane.title() == "KVMENU - " + diskette + " - " + keys; }))
        << turn.key << ": " << pane.title();
    EXPECT_TRUE(pane.waitFor([&] { return pane.at(31, 1, diskette) == diskette; })) << turn.key;
  }
  pane.send("\x1b");
  ASSERT_TRUE(pane.waitForEnd());
  EXPECT_TRUE(pane.waitFor([&] { return pane.title() == pane.host(); })) << pane.title();
}

}  // namespace

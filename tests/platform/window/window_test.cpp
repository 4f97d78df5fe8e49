// KVMENU in its window on a display of the test's own: what the window shows
// against the screen dumps, its keys, clicks and close.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/session.h"

// Last: Xlib's macros (None, Bool, Status) would rename what the others declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    if (::access((rest.substr(0, colon) + "/" + program).c_str(), X_OK) == 0) return true;
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  return false;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

pid_t spawn(const std::vector<std::string>& words, const std::vector<std::string>& env,
            const std::string& directory) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // A group of its own, so whatever it started goes with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, words[0].c_str(), &actions, &attributes, argv.data(), envp.data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Xvfb at the size asked, gone with the object.
class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) env.push_back(*e);
    // It writes its display's number on the descriptor once it takes clients.
    pid_ = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                  "-nolisten", "tcp", "-noreset"},
                 env, "");
    ::close(ready[1]);
    std::string number;
    struct pollfd wait {
      ready[0], POLLIN, 0
    };
    char c;
    while (::poll(&wait, 1, 10000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    x_ = XOpenDisplay(name_.c_str());
    // A window gone meanwhile is a failed expectation, not the end of the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~VirtualDisplay() {
    if (x_ != nullptr) XCloseDisplay(x_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool up() const { return x_ != nullptr; }
  const std::string& name() const { return name_; }
  Display* x() const { return x_; }

  // xdotool against this display.
  void tool(const std::string& arguments) const {
    const std::string command = "DISPLAY=" + name_ + " xdotool " + arguments + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The top-level window whose title starts with prefix, 0 when none.
  Window find(const std::string& prefix) const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; i++) {
      char* title = nullptr;
      if (XFetchName(x_, children[i], &title) != 0 && title != nullptr) {
        if (std::string(title).rfind(prefix, 0) == 0) found = children[i];
        XFree(title);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  std::string title(Window window) const {
    char* title = nullptr;
    std::string text;
    if (XFetchName(x_, window, &title) != 0 && title != nullptr) {
      text = title;
      XFree(title);
    }
    return text;
  }

  // What a window manager sends when its close button is pressed.
  void close(Window window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, window, False, NoEventMask, &event);
    XFlush(x_);
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* x_ = nullptr;
};

// A window's pixels, 0xRRGGBB.
struct Grab {
  int width = 0;
  int height = 0;
  std::vector<unsigned> pixels;
  unsigned at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const Grab&) const = default;
};

Grab grab(Display* x, Window window) {
  Grab out;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x, window, &attributes) == 0) return out;
  XImage* image =
      XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return out;
  out.width = attributes.width;
  out.height = attributes.height;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; y++)
    for (int px = 0; px < out.width; px++)
      out.pixels[static_cast<std::size_t>(y) * out.width + px] =
          static_cast<unsigned>(XGetPixel(image, px, y) & 0xFFFFFF);
  XDestroyImage(image);
  return out;
}

// KVMENU --window on the display, on temporary drives, dumping its screen
// on the print screen key.
class WindowedKvmenu {
 public:
  explicit WindowedKvmenu(const VirtualDisplay& display, bool disketteInA = false)
      : display_(display) {
    if (disketteInA) tree_.dir("A/DISK01");
    c_ = tree_.dir("C");
    tree_.dir("C/WORK");
    tree_.dir("C/SAVE");
    for (int i = 1; i <= 3; i++)
      tree_.file("C/WORK/F" + std::to_string(100 + i) + ".TXT", std::string(i * 10, 'x'));
    dumps_ = tree_.path() + "/dumps";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) {
      const std::string entry = *e;
      if (entry.rfind("KV_", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0) env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display.name());
    env.push_back("KV_DRIVES=C=" + c_ + ";A=floppy:1.44M:" + tree_.dir("A"));
    env.push_back("KV_SCREEN_DUMP=" + dumps_);
    pid_ = spawn({std::string(KV_BIN_DIR) + "/kvmenu", "--window"}, env, c_);
    waitFor([&] { return (window_ = display.find("KVMENU")) != 0; });
  }
  ~WindowedKvmenu() {
    if (pid_ > 0 && !ended_) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  Window window() const { return window_; }
  // How many processes of its group are named so (it and what it started).
  int running(const std::string& name) const {
    const std::string command =
        "pgrep -c -g " + std::to_string(pid_) + " -x " + name + " 2>/dev/null";
    int count = 0;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      if (std::fscanf(pipe, "%d", &count) != 1) count = 0;
      ::pclose(pipe);
    }
    return count;
  }
  Grab pixels() const { return grab(display_.x(), window_); }

  // The window shows the same for a while, and not only black.
  Grab settled() const {
    Grab last = pixels();
    auto since = Clock::now();
    waitFor([&] {
      Grab now = pixels();
      if (!(now == last)) {
        last = now;
        since = Clock::now();
      }
      const bool drawn = std::any_of(last.pixels.begin(), last.pixels.end(),
                                     [](unsigned pixel) { return pixel != 0; });
      return drawn && Clock::now() - since > std::chrono::milliseconds(400);
    });
    return last;
  }

  // Types the print screen key and waits for the dump it writes.
  std::string dump() {
    char name[16];
    std::snprintf(name, sizeof name, "%02d", ++dumps_taken_);
    display_.tool("key Print");
    EXPECT_TRUE(waitFor([&] { return fs::exists(dumps_ + "/" + name + ".txt"); })) << name;
    return name;
  }
  session::Screen screen(const std::string& name) const {
    return session::ReadScreen(dumps_, name);
  }
  session::Picture picture(const std::string& name) const {
    return session::ReadPicture(dumps_, name);
  }

  // Text to type, or a key by its X name in braces ({Return}), each once
  // the window has settled.
  void type(const std::vector<std::string>& keys) const {
    for (const std::string& key : keys) {
      settled();
      if (key.size() > 2 && key.front() == '{' && key.back() == '}')
        display_.tool("key " + key.substr(1, key.size() - 2));
      else
        display_.tool("type '" + key + "'");
    }
  }

  // The status it ended with, as waitpid gives it; -1 while it runs on.
  int end(int timeoutMs) {
    int status = 0;
    waitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_ && (ended_ = true); },
            timeoutMs);
    return ended_ ? status : -1;
  }

  // The pointer at a frame position, at the window's scale.
  void pointTo(int x, int y, int scale) const {
    display_.tool("mousemove --sync --window " + std::to_string(window_) + " " +
                  std::to_string(x * scale) + " " + std::to_string(y * scale));
  }

 private:
  const VirtualDisplay& display_;
  session::TempTree tree_;
  std::string c_;
  std::string dumps_;
  int dumps_taken_ = 0;
  pid_t pid_ = -1;
  bool ended_ = false;
  Window window_ = 0;
};

// Where the window's pixels differ from a dump, each frame pixel a scale x
// scale block there: the box around the differing frame pixels, and how
// many there are.
struct Difference {
  int count = 0;
  int left = 640, top = 480, right = -1, bottom = -1;
};

Difference compare(const Grab& window, const session::Picture& dump, int scale) {
  Difference difference;
  // A text mode's 400 rows sit in the middle of the window's 480.
  const int top = (480 - dump.height) / 2 * scale;
  for (int y = 0; y < dump.height; y++) {
    for (int x = 0; x < dump.width; x++) {
      bool same = true;
      for (int dy = 0; dy < scale; dy++)
        for (int dx = 0; dx < scale; dx++)
          same = same && window.at(x * scale + dx, top + y * scale + dy) == dump.Pixel(x, y);
      if (same) continue;
      difference.count++;
      difference.left = std::min(difference.left, x);
      difference.top = std::min(difference.top, y);
      difference.right = std::max(difference.right, x);
      difference.bottom = std::max(difference.bottom, y);
    }
  }
  return difference;
}

// The window is the dump but for the mouse pointer, drawn over it in one
// arrow-sized place.
void ExpectTheDumpAndThePointer(const Grab& window, const session::Picture& dump, int scale) {
  ASSERT_EQ(window.width, 640 * scale);
  ASSERT_EQ(window.height, 480 * scale);
  const Difference difference = compare(window, dump, scale);
  ASSERT_GT(difference.count, 0) << "the pointer shows";
  // The arrow, or in a text mode the cell in reverse.
  EXPECT_LE(difference.right - difference.left, 11);
  EXPECT_LE(difference.bottom - difference.top, 18);
}

class KvmenuWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian: xvfb)";
    if (!onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  }
};

// At the largest scale that fits the display, the window holds the frame
// exactly: on the main screen, a file list, a confirmation and the text
// screen of the command it confirmed, which the command interpreter (a
// program of its own) drew.
TEST_F(KvmenuWindow, ShowsTheScreenDumpPixelForPixelAtScaleOneAndTwo) {
  for (const int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    VirtualDisplay display(640 * scale + 100, 480 * scale + 100);
    ASSERT_TRUE(display.up());
    WindowedKvmenu kvmenu(display);
    ASSERT_NE(kvmenu.window(), 0u);
    // Keys go to the window under the pointer.
    kvmenu.pointTo(600, 400, scale);
    auto expectShown = [&](int row, int column, const std::string& text) {
      kvmenu.settled();
      const std::string name = kvmenu.dump();
      ASSERT_EQ(kvmenu.screen(name).Text(row, column, static_cast<int>(text.size())), text);
      ExpectTheDumpAndThePointer(kvmenu.pixels(), kvmenu.picture(name), scale);
    };
    expectShown(3, 34, "Vandrel");

    // Each screen is there before the keys for it come: a new screen may
    // empty the keyboard buffer.
    kvmenu.type({"4", "{Down}", "{Down}", "{Return}", "{Return}", "{Return}", "*.TXT", "{Return}"});
    expectShown(17, 4, "F101.TXT");

    kvmenu.type({"{Escape}", "3", "{Down}", "{Down}", "{Return}", "{Return}", "{Return}",
                 "{Return}", "nC:SAVE", "{Return}"});
    expectShown(13, 22, "ESC To Terminate - Any Key To Contunue");

    display.tool("type x");
    expectShown(15, 50, "Press A Key . . .");
  }
}

// A click on a function's label starts it as typing its digit does, and
// the keys typed then fill in its fields.
TEST_F(KvmenuWindow, AClickOnAFunctionLabelAndTypedKeysStartTheFunction) {
  VirtualDisplay display(740, 580);
  ASSERT_TRUE(display.up());
  WindowedKvmenu kvmenu(display);
  ASSERT_NE(kvmenu.window(), 0u);
  kvmenu.pointTo(600, 400, 1);
  kvmenu.settled();
  ASSERT_EQ(kvmenu.screen(kvmenu.dump()).Text(3, 34, 7), "Vandrel");
  // "4=File Dir" at text row 8, columns 68-77.
  kvmenu.pointTo(8 * 70 - 4, 16 * 8 - 8, 1);
  display.tool("click 1");
  // The directory list: C:\, C:\SAVE, C:\WORK.
  kvmenu.type({"{Down}", "{Down}", "{Return}", "{Return}", "{Return}", "*.TXT", "{Return}"});
  kvmenu.settled();
  const session::Screen list = kvmenu.screen(kvmenu.dump());
  EXPECT_EQ(list.Text(3, 68, 10), "Function 4");
  EXPECT_EQ(list.Text(17, 4, 8), "F101.TXT");
  EXPECT_EQ(list.Text(19, 4, 8), "F103.TXT");
}

// F11 changes the diskette in A: as at the terminal, and the title says so.
TEST_F(KvmenuWindow, F11ChangesTheDisketteAndTheTitleFollows) {
  VirtualDisplay display(740, 580);
  ASSERT_TRUE(display.up());
  WindowedKvmenu kvmenu(display);
  ASSERT_NE(kvmenu.window(), 0u);
  EXPECT_TRUE(waitFor([&] {
    return display.title(kvmenu.window()).starts_with("KVMENU - A: empty - F11");
  })) << display.title(kvmenu.window());
  kvmenu.pointTo(600, 400, 1);
  display.tool("key F11");
  EXPECT_TRUE(waitFor([&] {
    return display.title(kvmenu.window()).starts_with("KVMENU - A: DISK01 (1/1) - F11");
  })) << display.title(kvmenu.window());
}

// Closed while a program KVMENU started waits for a key in it (the
// estimator, before an xcopy to a diskette), both end as on a hang-up.
TEST_F(KvmenuWindow, ClosingTheWindowEndsTheProgramsItShows) {
  if (!onPath("pgrep")) GTEST_SKIP() << "pgrep is not installed";
  VirtualDisplay display(740, 580);
  ASSERT_TRUE(display.up());
  WindowedKvmenu kvmenu(display, /*disketteInA=*/true);
  ASSERT_NE(kvmenu.window(), 0u);
  kvmenu.pointTo(600, 400, 1);
  kvmenu.type({"3", "{Down}", "{Down}", "{Return}", "{Return}", "{Return}", "{Return}", "n",
               "{Return}", "{Return}"});
  ASSERT_TRUE(waitFor([&] { return kvmenu.running("kvtally") == 1; })) << "the estimator waits";
  kvmenu.settled();
  const std::string name = kvmenu.dump();
  ExpectTheDumpAndThePointer(kvmenu.pixels(), kvmenu.picture(name), 1);
  const session::Screen estimate = kvmenu.screen(name);
  EXPECT_TRUE(std::any_of(estimate.text.begin(), estimate.text.end(), [](const std::string& line) {
    return line.find("Diskettes Required Is :") != std::string::npos;
  })) << "the estimator drew in the window";
  display.close(kvmenu.window());
  const int status = kvmenu.end(5000);
  ASSERT_NE(status, -1) << "still running";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
  EXPECT_TRUE(waitFor([&] { return kvmenu.running("kvtally") == 0; }, 5000));
}

// A window made larger or smaller takes the largest integer scale that fits
// it, the frame in its middle.
TEST_F(KvmenuWindow, AResizedWindowTakesTheLargestScaleThatFits) {
  VirtualDisplay display(1500, 1100);
  ASSERT_TRUE(display.up());
  WindowedKvmenu kvmenu(display);
  ASSERT_NE(kvmenu.window(), 0u);
  const std::string window = std::to_string(kvmenu.window());
  kvmenu.pointTo(630, 470, 2);
  kvmenu.settled();
  const std::string name = kvmenu.dump();
  const session::Picture dump = kvmenu.picture(name);
  const struct {
    int width, height, scale;
  } sizes[] = {{1000, 700, 1}, {1300, 1000, 2}, {700, 500, 1}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    display.tool("windowsize --sync " + window + " " + std::to_string(size.width) + " " +
                 std::to_string(size.height));
    const Grab shown = kvmenu.settled();
    ASSERT_EQ(shown.width, size.width);
    ASSERT_EQ(shown.height, size.height);
    // The frame's top-left and bottom-right corners, and black around it.
    const int left = (size.width - 640 * size.scale) / 2;
    const int top = (size.height - 480 * size.scale) / 2;
    const int samples[][2] = {{8, 40}, {320, 58}, {600, 440}};
    for (const auto& sample : samples) {
      EXPECT_EQ(shown.at(left + sample[0] * size.scale, top + sample[1] * size.scale),
                dump.Pixel(sample[0], sample[1]))
          << sample[0] << "," << sample[1];
    }
    if (left > 0) {
      EXPECT_EQ(shown.at(left - 1, top + 100), 0u);
    }
    if (top > 0) {
      EXPECT_EQ(shown.at(left + 100, top - 1), 0u);
    }
  }
}

// Closing the window is a hang-up: the program ends as SIGHUP ends it, and
// its window goes.
TEST_F(KvmenuWindow, ClosingTheWindowEndsTheProgramAsAHangUp) {
  VirtualDisplay display(740, 580);
  ASSERT_TRUE(display.up());
  WindowedKvmenu kvmenu(display);
  ASSERT_NE(kvmenu.window(), 0u);
  kvmenu.settled();
  display.close(kvmenu.window());
  const int status = kvmenu.end(5000);
  ASSERT_NE(status, -1) << "still running";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
  EXPECT_TRUE(waitFor([&] { return display.find("KVMENU") == 0; }));
}

}  // namespace

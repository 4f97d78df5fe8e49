// The window on SDL: a thread of the holding process shows the machine's
// screen and takes the window's input; another passes on the other
// processes' requests to look, which SDL cannot wait for itself.
#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/machine.h"
#include "platform/core/machine_signal.h"
#include "platform/core/machine_thread.h"
#include "platform/terminal/diskette_status.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_session.h"
#include "platform/video/video.h"
#include "platform/window/frame_canvas.h"
#include "platform/window/window_holder.h"
#include "platform/window/window_keys.h"

namespace kv {

namespace {

// While the programs work, the window looks about 30 times a second; while
// one waits for input it rests (looking once a second): the program asked
// for what it drew to be shown before it waited, and input wakes the window
// anyway. After input it looks once a tick later, as the program may go on
// to work without waiting.
constexpr int kTickMs = 33;
constexpr int kRestingTickMs = 1000;

template <typename T>
std::atomic_ref<T> shared(T& field) {
  return std::atomic_ref<T>(field);
}

// The largest integer scale at which the frame fits a width and height.
int scaleToFit(int width, int height) {
  return std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
}

class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Waits until the window is open; false, with why, when it could not be.
  bool opened(std::string& why);
  pid_t creator() const { return creator_; }

 private:
  void run();
  bool open();
  void relayRequests();
  void handle(const SDL_Event& event);
  void deliver(const std::vector<InputEvent>& events);
  void deliverMouse(int windowX, int windowY, std::uint32_t buttons, bool pressed);
  void hangUp();
  void layOut();
  void present();
  void show(const std::vector<RowBand>& bands);

  const pid_t creator_;
  std::promise<std::string> openedPromise_;  // "" when open, else why not
  std::future<std::string> openedFuture_ = openedPromise_.get_future();
  std::atomic<bool> stopping_{false};
  std::uint32_t wakeEvent_ = 0;
  std::atomic<bool> wakePending_{false};

  SDL_Window* window_ = nullptr;
  std::unique_ptr<FrameCanvas> canvas_;
  int left_ = 0;  // where the canvas sits in the window
  int top_ = 0;
  bool repaint_ = true;
  char program_[32] = {};
  std::string title_;
  std::uint16_t buttons_ = 0;
  bool inputDelivered_ = true;  // the program reading it may work: look again soon

  std::thread thread_;
  std::thread relay_;
};

Window::Window() : creator_(::getpid()) {
  programName(program_, sizeof program_);
  thread_ = startMachineThread([this] { run(); });
}

Window::~Window() {
  stopping_.store(true);
  if (relay_.joinable()) {
    bumpAndWake(machine().window.presentRequests);
    relay_.join();
  }
  if (wakeEvent_ != 0) {
    SDL_Event wake{};
    wake.type = wakeEvent_;
    SDL_PushEvent(&wake);
  }
  thread_.join();
}

bool Window::opened(std::string& why) {
  why = openedFuture_.get();
  return why.empty();
}

bool Window::open() {
  // The machine has its own signal handlers; SDL must not take them over.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The frame is drawn here and sent as it is: no renderer, no GPU.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    openedPromise_.set_value(SDL_GetError());
    return false;
  }
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = scaleToFit(usable.w, usable.h);
  window_ = SDL_CreateWindow(program_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kScreenHeight * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  wakeEvent_ = SDL_RegisterEvents(1);
  if (window_ == nullptr || wakeEvent_ == static_cast<std::uint32_t>(-1)) {
    wakeEvent_ = 0;
    openedPromise_.set_value(SDL_GetError());
    SDL_Quit();
    return false;
  }
  int borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
  if (SDL_GetWindowBordersSize(window_, &borderTop, &borderLeft, &borderBottom, &borderRight) ==
          0 &&
      scale > 1) {
    // The frame around the window must fit on the display too.
    const int fitting =
        scaleToFit(usable.w - borderLeft - borderRight, usable.h - borderTop - borderBottom);
    SDL_SetWindowSize(window_, kScreenWidth * fitting, kScreenHeight * fitting);
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
  // Events the machine has no use for wake nothing.
  for (const std::uint32_t unused :
       {SDL_KEYUP, SDL_TEXTEDITING, SDL_MOUSEWHEEL, SDL_KEYMAPCHANGED}) {
    SDL_EventState(unused, SDL_IGNORE);
  }
  // The machine draws its own pointer.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_ShowWindow(window_);
  layOut();
  // Made before the opener hears of the window, so that what it sees of the
  // threads is complete.
  relay_ = std::thread([this] { relayRequests(); });
  openedPromise_.set_value("");
  return true;
}

void Window::run() {
  if (!open()) {
    return;
  }
  while (!stopping_.load()) {
    present();
    const bool resting = !inputDelivered_ && shared(machine().window.inputWaiters).load() != 0;
    inputDelivered_ = false;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, resting ? kRestingTickMs : kTickMs) != 0) {
      handle(event);
      while (SDL_PollEvent(&event) != 0) {
        handle(event);
      }
    }
  }
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void Window::relayRequests() {
  std::uint32_t& requests = machine().window.presentRequests;
  std::uint32_t seen = shared(requests).load();
  while (!stopping_.load()) {
    seen = waitForChange(requests, seen, -1);
    // One wake in the queue is enough: the thread looks at everything then.
    if (!wakePending_.exchange(true)) {
      SDL_Event wake{};
      wake.type = wakeEvent_;
      SDL_PushEvent(&wake);
    }
  }
}

void Window::handle(const SDL_Event& event) {
  std::vector<InputEvent> events;
  switch (event.type) {
    case SDL_QUIT:
      hangUp();
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        layOut();
      } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        hangUp();
      }
      return;
    case SDL_KEYDOWN:
      if (isDumpKey(event.key.keysym)) {
        writeNumberedDump();
        return;
      }
      keyDownEvents(event.key.keysym, events);
      break;
    case SDL_TEXTINPUT:
      textEvents(event.text.text, SDL_GetModState(), events);
      break;
    case SDL_MOUSEMOTION:
      deliverMouse(event.motion.x, event.motion.y, buttons_, false);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // The middle button stands for both, as at the terminal.
      const std::uint16_t mask = event.button.button == SDL_BUTTON_LEFT     ? 1
                                 : event.button.button == SDL_BUTTON_RIGHT  ? 2
                                 : event.button.button == SDL_BUTTON_MIDDLE ? 3
                                                                            : 0;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      buttons_ = down ? buttons_ | mask : buttons_ & static_cast<std::uint16_t>(~mask);
      deliverMouse(event.button.x, event.button.y, buttons_, down && mask != 0);
      return;
    }
    default:
      if (event.type == wakeEvent_) {
        wakePending_.store(false);
      }
      return;
  }
  deliver(events);
}

void Window::deliver(const std::vector<InputEvent>& events) {
  if (events.empty()) {
    return;
  }
  WindowState& window = machine().window;
  for (const InputEvent& event : events) {
    if (event.kind == InputEvent::Kind::kBreak) {
      shared(window.breakPending).store(1);
    } else if (event.kind == InputEvent::Kind::kRepaint) {
      repaint_ = true;
    } else {
      deliverInput(event);
    }
  }
  // The program reading it may now work without waiting.
  inputDelivered_ = true;
  bumpAndWake(window.inputArrivals);
}

void Window::deliverMouse(int windowX, int windowY, std::uint32_t buttons, bool pressed) {
  const int scale = canvas_->scale();
  InputEvent event{.kind = InputEvent::Kind::kMouse};
  event.x = static_cast<std::int16_t>(std::clamp((windowX - left_) / scale, 0, kMouseMaxX));
  event.y = static_cast<std::int16_t>(std::clamp((windowY - top_) / scale, 0, kMouseMaxY));
  event.buttons = static_cast<std::uint16_t>(buttons);
  event.pressed = pressed;
  deliver({event});
}

// Closing the window is the hang-up of a terminal: every process of the
// machine ends as SIGHUP ends it, this one now, the others when they next
// look for input.
void Window::hangUp() {
  WindowState& window = machine().window;
  shared(window.hungUp).store(1);
  bumpAndWake(window.inputArrivals);
  ::kill(::getpid(), SIGHUP);
}

void Window::layOut() {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const int scale = scaleToFit(width, height);
  if (!canvas_ || canvas_->scale() != scale) {
    canvas_ = std::make_unique<FrameCanvas>(scale);
  }
  left_ = (width - canvas_->width()) / 2;
  top_ = (height - canvas_->height()) / 2;
  repaint_ = true;
}

void Window::present() {
  std::vector<RowBand> bands;
  std::string title;
  {
    // Never waits for good: the program may end holding the lock, and its
    // end waits for this thread. A busy machine skips a look.
    Machine::TryLock lock(Machine::instance(), std::chrono::milliseconds(kTickMs));
    if (!lock.locked()) {
      return;
    }
    MachineState& state = machine();
    if (repaint_) {
      canvas_ = std::make_unique<FrameCanvas>(canvas_->scale());
    }
    bands = canvas_->update(state.video, state.input.mouse);
    title = disketteStatus(state.dos, program_).title;
  }
  if (title != title_) {
    SDL_SetWindowTitle(window_, title.c_str());
    title_ = title;
  }
  show(bands);
}

void Window::show(const std::vector<RowBand>& bands) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || bands.empty()) {
    return;
  }
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(canvas_->pixels()), canvas_->width(), canvas_->height(), 32,
      canvas_->width() * 4, SDL_PIXELFORMAT_RGB888);
  if (canvas == nullptr) {
    return;
  }
  std::vector<SDL_Rect> shown;
  if (repaint_) {
    // Around the frame the window is black.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    shown.push_back({0, 0, surface->w, surface->h});
    repaint_ = false;
  }
  for (const RowBand& band : bands) {
    SDL_Rect from{0, band.top, canvas_->width(), band.bottom - band.top};
    SDL_Rect to{left_, top_ + band.top, from.w, from.h};
    SDL_BlitSurface(canvas, &from, surface, &to);
    shown.push_back(to);
  }
  SDL_FreeSurface(canvas);
  SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
}

std::unique_ptr<Window>& windowSlot() {
  // Never destroyed: it is closed from the end hooks, after static destructors.
  static auto* slot = new std::unique_ptr<Window>;
  return *slot;
}

}  // namespace

}  // namespace kv

// The module's two entry points, looked up by name by the program that loads it.
extern "C" bool kvOpenWindow(std::string& why) {
  auto window = std::make_unique<kv::Window>();
  if (!window->opened(why)) {
    return false;
  }
  kv::windowSlot() = std::move(window);
  return true;
}

extern "C" void kvCloseWindow() {
  auto& slot = kv::windowSlot();
  // A forked copy of the process has the object but not the threads.
  if (slot && slot->creator() == ::getpid()) {
    slot.reset();
  }
}

// presentScreen: shows what changed in video memory on the terminal.
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/core/machine.h"
#include "platform/terminal/background_presenter.h"
#include "platform/terminal/cell_mapper.h"
#include "platform/terminal/diskette_status.h"
#include "platform/terminal/screen_encoder.h"
#include "platform/terminal/screen_window.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_session.h"
#include "platform/video/screen.h"

namespace kv {

namespace {

void measureWindow(TerminalState& terminal) {
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    terminal.windowRows = size.ws_row;
    terminal.windowColumns = size.ws_col;
  } else {
    // A terminal that cannot tell is taken to be large enough.
    terminal.windowRows = kGridRows;
    terminal.windowColumns = kGridColumns;
  }
}

void showNotice(TerminalState& terminal, int rowsNeeded) {
  const std::string notice = "Please make this window at least 80x" + std::to_string(rowsNeeded);
  const int row = terminal.windowRows / 2 + 1;
  int column = (static_cast<int>(terminal.windowColumns) - static_cast<int>(notice.size())) / 2 + 1;
  column = column < 1 ? 1 : column;
  std::string out =
      "\x1b[0m\x1b[H\x1b[2J\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  out += notice.substr(0, terminal.windowColumns);
  writeTerminal(out);
  terminal.noticeShown = 1;
  terminal.shownStatusLine[0] = '\0';
  terminal.shownRows = 0;
  terminal.pen.known = 0;
  terminal.cursorShown = 0;
  terminal.cursorRow = -1;
  terminal.cursorColumn = -1;
}

// The DECSCUSR style for a BIOS cursor shape: a block for a tall cursor, an
// underline for a short one, both blinking as the hardware cursor did.
std::uint8_t cursorStyleFor(std::uint16_t shape) {
  const int start = (shape >> 8) & 0x1F;
  const int end = shape & 0x1F;
  return end - start >= 4 ? 1 : 3;
}

// The BIOS hides the cursor for a start line with bits 5-6 at 01, and the
// VGA shows none for one that starts below its end.
bool shapeHidesCursor(std::uint16_t shape) {
  return ((shape >> 8) & 0x60) == 0x20 || ((shape >> 8) & 0x1F) > (shape & 0x1F);
}

// Copies text into a fixed field of the terminal state, cut to fit.
template <std::size_t N>
void keep(char (&field)[N], const std::string& text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// True when a field kept by keep holds text.
template <std::size_t N>
bool holds(const char (&field)[N], const std::string& text) {
  return text.compare(0, N - 1, field) == 0;
}

// The window title, when it is not what the terminal shows.
void sendTitle(TerminalState& terminal, const std::string& title, std::string& out) {
  if (holds(terminal.shownTitle, title)) {
    return;
  }
  out += "\x1b]2;" + title + "\x07";
  keep(terminal.shownTitle, title);
}

// The line below the screen, when the window has a row for it; false when
// nothing was sent.
bool sendStatusLine(TerminalState& terminal, int rows, const std::string& line, std::string& out) {
  if (terminal.windowRows <= rows || holds(terminal.shownStatusLine, line)) {
    return false;
  }
  out += "\x1b[" + std::to_string(rows + 1) + "H\x1b[0m" + line.substr(0, terminal.windowColumns) +
         "\x1b[K";
  keep(terminal.shownStatusLine, line);
  return true;
}

// What a character typed at the cursor would most likely show as: the
// cell's colours and, on a blank, the colour that blank was written in (as a
// field is). The pen is set to it with the cursor, so that the character
// then goes alone, as on a terminal a well-kept program writes to.
ScreenCell typingCell(const VideoMemory& video, ScreenCell cell, int row, int column) {
  if (cell.codepoint != U' ' || cell.attributes != 0) {
    return cell;
  }
  int colour = -1;
  if (isTextMode(video.mode)) {
    colour = (video.text[row][column] >> 8) & 15;
  } else if (video.view[row][column].present) {
    colour = video.view[row][column].colour & 15;
  }
  if (colour >= 0) {
    cell.foreground = paletteRgb(video.palette[colour]);
    cell.codepoint = U'x';  // a character's foreground, not a blank's
  }
  return cell;
}

// Says in the cell at the window's edge that the screen goes on past it.
void markHiddenRows(ScreenCell& cell, char32_t arrow) {
  cell.codepoint = arrow;
  cell.foreground = contrastTo(cell.background);
  cell.attributes = 0;
}

// The cells only change with video memory; a pointer or cursor move reuses
// them. Made on the first present, so a program that never shows a screen
// does not build them, and never destroyed, so they outlive the background
// presenter at exit.
struct MappedScreen {
  CellMapper mapper;
  ScreenGrid cells;
  ScreenGrid wanted;
  int rows = 0;
  std::uint32_t generation = 0;
  std::uint64_t machine = 0;
};
MappedScreen& lastMapped() {
  static MappedScreen* const mapped = new MappedScreen;
  return *mapped;
}

// The diskettes as the title and the line name them, made again only when
// a drive's diskette changed: every present looks at them.
const DisketteStatus& currentDisketteStatus(const MachineState& state) {
  struct Drive {
    DriveKind kind;
    std::uint32_t insertions;
    bool operator==(const Drive&) const = default;
  };
  struct Cache {
    std::uint64_t machine = 0;
    std::array<Drive, kDriveCount> drives{};
    DisketteStatus status;
  };
  static Cache* cache = new Cache;  // never destroyed: the background presenter may outlive statics
  std::array<Drive, kDriveCount> drives;
  for (int index = 0; index < kDriveCount; ++index) {
    drives[index] = {state.dos.drives[index].kind, state.dos.drives[index].insertions};
  }
  if (cache->machine != machineEpoch() || cache->drives != drives) {
    cache->status = disketteStatus(state.dos, state.terminal.program);
    cache->machine = machineEpoch();
    cache->drives = drives;
  }
  return cache->status;
}

// What the terminal shows over the cells: the pointer and the text cursor.
struct Overlay {
  int pointerVisibility = 0;
  CursorPosition cursor{};
  bool cursorWanted = false;
};

Overlay overlayOf(const MachineState& state) {
  const VideoMemory& video = state.video;
  const MouseDriver& mouse = state.input.mouse;
  return {.pointerVisibility = mouse.installed ? mouse.visibility : 0,
          .cursor = video.cursor[video.activePage % kVideoPages],
          .cursorWanted = video.cursorVisible != 0 && !shapeHidesCursor(video.cursorShape)};
}

bool statusShown(const TerminalState& terminal, const VideoMemory& video,
                 const DisketteStatus& diskettes) {
  return holds(terminal.shownTitle, diskettes.title) &&
         (terminal.windowRows <= textRows(video.mode) ||
          holds(terminal.shownStatusLine, diskettes.line));
}

// The last present showed this video memory, pointer and cursor, from this top.
bool presentedAsIs(const TerminalState& terminal, const MachineState& state,
                   const Overlay& overlay) {
  const VideoMemory& video = state.video;
  const MouseDriver& mouse = state.input.mouse;
  return terminal.presentedGeneration == video.generation &&
         terminal.presentedMouseVisibility == overlay.pointerVisibility &&
         (overlay.pointerVisibility <= 0 ||
          (terminal.presentedMouseX == mouse.x && terminal.presentedMouseY == mouse.y)) &&
         terminal.presentedCursorVisible == overlay.cursorWanted &&
         terminal.presentedCursorRow == overlay.cursor.row &&
         terminal.presentedCursorColumn == overlay.cursor.column &&
         terminal.presentedCursorShape == video.cursorShape && terminal.top == terminal.shownTop;
}

// What the window follows: the rows changed and the cursor moved since the
// last present.
Focus focusOf(const TerminalState& terminal, const VideoMemory& video, const Overlay& overlay) {
  Focus focus;
  if (const ChangedCells changes(video, terminal.presentedGeneration); changes.any()) {
    focus = {changes.firstRow(), changes.lastRow(), -1};
  }
  const bool cursorMoved = terminal.presentedCursorVisible != overlay.cursorWanted ||
                           terminal.presentedCursorRow != overlay.cursor.row ||
                           terminal.presentedCursorColumn != overlay.cursor.column;
  if (overlay.cursorWanted && (cursorMoved || focus.firstChanged >= 0)) {
    focus.cursorRow = overlay.cursor.row;
  }
  return focus;
}

void notePresented(TerminalState& terminal, const MachineState& state, const Overlay& overlay) {
  const VideoMemory& video = state.video;
  const MouseDriver& mouse = state.input.mouse;
  terminal.presentedGeneration = video.generation;
  terminal.presentedMouseVisibility = static_cast<std::int16_t>(overlay.pointerVisibility);
  terminal.presentedMouseX = mouse.x;
  terminal.presentedMouseY = mouse.y;
  terminal.presentedCursorVisible = overlay.cursorWanted;
  terminal.presentedCursorRow = overlay.cursor.row;
  terminal.presentedCursorColumn = overlay.cursor.column;
  terminal.presentedCursorShape = video.cursorShape;
}

// The cells of video memory, mapped anew only where it changed.
MappedScreen& mappedScreen(const VideoMemory& video) {
  MappedScreen& mapped = lastMapped();
  if (mapped.machine != machineEpoch() || mapped.rows == 0) {
    mapped.rows = mapped.mapper.map(video, mapped.cells);
    mapped.generation = video.generation;
    mapped.machine = machineEpoch();
  } else if (mapped.generation != video.generation) {
    mapped.rows =
        mapped.mapper.mapChanges(video, ChangedCells(video, mapped.generation), mapped.cells);
    mapped.generation = video.generation;
  }
  return mapped;
}

// The rows the terminal shows from top on, with the window's edge marks and
// the pointer.
void composeWanted(MappedScreen& mapped, int rows, int top, const MouseDriver& mouse,
                   int pointerVisibility) {
  ScreenGrid& wanted = mapped.wanted;
  std::memcpy(&wanted, &mapped.cells[top], sizeof(ScreenCell) * kGridColumns * rows);
  if (top > 0) {
    markHiddenRows(wanted[0][kGridColumns - 1], 0x25B2);  // a triangle up
  }
  if (top + rows < mapped.rows) {
    markHiddenRows(wanted[rows - 1][kGridColumns - 1], 0x25BC);  // a triangle down
  }
  if (pointerVisibility > 0 && mouse.y >= top * kCellHeight) {
    markPointer(wanted, rows, mouse.x, mouse.y - top * kCellHeight);
  }
}

// The cells that changed (all of them after a repaint) and the status line.
void sendCells(TerminalState& terminal, const ScreenGrid& wanted, int rows, bool all,
               const std::string& statusLine, ScreenEncoder& encoder, std::string& out) {
  if (all) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    terminal.shownStatusLine[0] = '\0';
    encoder.setCursor(0, 0);
  } else {
    encoder.setCursor(terminal.cursorRow, terminal.cursorColumn);
    encoder.setPen(terminal.pen);
  }
  std::string cells;
  encoder.update(terminal.shown, wanted, rows, all, cells);
  const bool lineSent = sendStatusLine(terminal, rows, statusLine, cells);
  if (lineSent) {
    // The line moved the cursor and reset the colours.
    encoder.setCursor(-1, -1);
    encoder.setPen(TerminalPen{});
  }
  if (terminal.cursorShown && (encoder.moves() > 1 || lineSent)) {
    // Hidden while cells change across the screen, so it does not flicker
    // there; a change next to it, as in typing, leaves it be.
    out += terminalCapabilities().hideCursor;
    terminal.cursorShown = 0;
  }
  out += cells;
}

// The text cursor where the machine has it, when that row is in the window.
void placeCursor(TerminalState& terminal, const VideoMemory& video, const Overlay& overlay,
                 int rows, int top, ScreenEncoder& encoder, std::string& out) {
  const TerminalCapabilities& caps = terminalCapabilities();
  const CursorPosition cursor = overlay.cursor;
  const int cursorRow = cursor.row - top;
  const bool cursorOnScreen = cursorRow >= 0 && cursorRow < rows && cursor.column < kGridColumns;
  if (overlay.cursorWanted && cursorOnScreen) {
    encoder.moveTo(cursorRow, cursor.column, terminal.shown, out);
    encoder.usePen(
        typingCell(video, terminal.shown[cursorRow][cursor.column], cursor.row, cursor.column),
        out);
    const std::uint8_t style = cursorStyleFor(video.cursorShape);
    if (caps.cursorStyles && terminal.cursorStyle != style) {
      out += "\x1b[" + std::to_string(style) + " q";
      terminal.cursorStyle = style;
    }
    if (!terminal.cursorShown) {
      out += caps.showCursor;
      terminal.cursorShown = 1;
    }
  } else if (terminal.cursorShown) {
    out += caps.hideCursor;
    terminal.cursorShown = 0;
  }
}

// Sends what changed to a terminal that is set up. Call with the machine locked.
void present(MachineState& state) {
  TerminalState& terminal = state.terminal;
  const bool windowChanged = takeWindowChange();
  const bool resized =
      std::atomic_ref<std::uint32_t>(terminal.resizePending).exchange(0) != 0 || windowChanged;
  const bool repaint = std::atomic_ref<std::uint32_t>(terminal.repaintPending).exchange(0) != 0;
  if (resized) {
    measureWindow(terminal);
  }

  const VideoMemory& video = state.video;
  const Overlay overlay = overlayOf(state);
  const DisketteStatus& diskettes = currentDisketteStatus(state);
  if (!resized && !repaint && terminal.shownRows != 0 && statusShown(terminal, video, diskettes) &&
      presentedAsIs(terminal, state, overlay)) {
    return;
  }
  const Focus focus = focusOf(terminal, video, overlay);
  notePresented(terminal, state, overlay);

  const int rowsNeeded = textRows(video.mode);
  std::string out;
  sendTitle(terminal, diskettes.title, out);
  if (terminal.windowRows < std::min(rowsNeeded, kFewestWindowRows) ||
      terminal.windowColumns < kGridColumns) {
    writeTerminal(out);
    if (!terminal.noticeShown || resized) {
      showNotice(terminal, rowsNeeded);
    }
    return;
  }

  MappedScreen& mapped = mappedScreen(video);
  // The terminal shows rows of the screen from top on: all, or as many as it has.
  const int rows = std::min<int>(mapped.rows, terminal.windowRows);
  const int top = followFocus(terminal.top, rows, mapped.rows, focus);
  composeWanted(mapped, rows, top, state.input.mouse, overlay.pointerVisibility);

  const bool all = repaint || resized || terminal.shownRows != rows || terminal.noticeShown;
  ScreenEncoder encoder(terminal.colourDepth);
  sendCells(terminal, mapped.wanted, rows, all, diskettes.line, encoder, out);
  terminal.shownRows = static_cast<std::uint8_t>(rows);
  terminal.shownTop = static_cast<std::uint8_t>(top);
  terminal.top = static_cast<std::uint8_t>(top);
  terminal.noticeShown = 0;

  placeCursor(terminal, video, overlay, rows, top, encoder, out);
  terminal.cursorRow = static_cast<std::int16_t>(encoder.cursorRow());
  terminal.cursorColumn = static_cast<std::int16_t>(encoder.cursorColumn());
  terminal.pen = encoder.pen();
  writeTerminal(out);
}

}  // namespace

void presentScreen() {
  if (!liveTerminal()) {
    return;
  }
  Machine& machine = Machine::instance();
  Machine::Lock lock(machine);
  if (claimTerminal(machine.state().terminal)) {
    present(machine.state());
  }
}

void presentOwnedScreen() {
  MachineState& state = machine();
  if (std::atomic_ref<std::uint8_t>(state.terminal.active).load() && ownsTerminal()) {
    present(state);
  }
}

}  // namespace kv

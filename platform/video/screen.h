// Drawing into video memory, shared by the video BIOS and the graphics
// library. Callers hold the machine lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/video/video_memory.h"

namespace kv {

constexpr int kGraphicsMode = 18;
constexpr int kTextModeMono = 2;
constexpr int kTextModeColour = 3;

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// The 16 rows of a character's glyph in the machine's font, bit 7 leftmost.
const std::uint8_t* glyphRows(std::uint8_t character);
// How a CP437 code shows as text: UTF-8, control codes as their symbols, 0 a blank.
const char* cp437ToUtf8(std::uint8_t character);

// A palette value (65536*blue + 256*green + red, 6 bits each) as 0xRRGGBB.
std::uint32_t paletteRgb(std::uint32_t paletteValue);

bool isTextMode(int mode);
// Pixel rows the mode shows: 480 in mode 18, the 25 rows of 8x16 cells (400)
// in the text modes.
int shownHeight(int mode);
// Pixel row y of the screen as shown, each pixel 0xRRGGBB: the framebuffer
// through the palette in mode 18, the text buffer drawn with the font in the
// text modes.
void shownRow(const VideoMemory& video, int y, std::uint32_t (&pixels)[kScreenWidth]);
// Rows of the text grid the mode shows: 30 in graphics, 25 in the text modes.
int textRows(int mode);

// Sets one of the supported modes (18, 2, 3): clears the screen and the
// text view, restores the standard palette and cursor, homes every cursor.
// False, and nothing changes, for any other mode.
bool setMode(VideoMemory& video, int mode);
// The same for video memory that is still all zero, as a fresh machine's
// is, and a supported mode.
void setModeOnZeroedMemory(VideoMemory& video, int mode);

// An inclusive pixel rectangle.
struct PixelRect {
  int left;
  int top;
  int right;
  int bottom;
  bool empty() const { return left > right || top > bottom; }
};
PixelRect intersect(const PixelRect& a, const PixelRect& b);
constexpr PixelRect kWholeScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1};

// Fills the rectangle (clipped to the screen) with a palette index. A clear
// or fill also wears away the characters of the text view under it; a line
// does not.
enum class TextViewEffect { wearsAway, leaves };
void fillPixels(VideoMemory& video, PixelRect area, std::uint8_t colour, TextViewEffect effect);

// Writes a character into cell (row, column), both from 0: its glyph in
// mode 18, the text buffer in the text modes. Out-of-grid cells are ignored.
void writeCell(VideoMemory& video, int row, int column, std::uint8_t character,
               std::uint8_t attribute);
// Teletype: the character at the cursor of the page, or CR, LF, BS and BEL
// acted on; the cursor advances, wraps and scrolls the grid at its bottom.
void teletype(VideoMemory& video, int page, std::uint8_t character, std::uint8_t colour);

// Teletype output of many characters, shown as teletype() would show them
// one by one; what they changed counts as one change, noted when the run
// ends, so the run must end before the machine lock is let go.
class TeletypeRun {
 public:
  TeletypeRun(VideoMemory& video, int page, std::uint8_t colour);
  ~TeletypeRun();
  TeletypeRun(const TeletypeRun&) = delete;
  TeletypeRun& operator=(const TeletypeRun&) = delete;

  void put(std::uint8_t character);
  void write(const char* text, std::size_t length);

 private:
  // Characters that are no control codes, no more than the row holds from
  // the cursor on.
  void writeStretch(const char* text, std::size_t length);
  void nextRow();

  VideoMemory& video_;
  CursorPosition& cursor_;
  const int rows_;
  const bool shown_;
  const bool textMode_;
  const std::uint8_t colour_;
  int row_;
  int column_;
  bool used_ = false;
  bool scrolled_ = false;
  // The cells written, a span of columns per row. Until a scroll the
  // cursor only moves down, so the rows come in order, each once.
  struct Written {
    int row;
    int first;
    int last;
  };
  Written written_[kGridRows];
  int writtenRows_ = 0;
};

// Scrolls the cells from (top, left) to (bottom, right) up (or down) by
// lines, 0 meaning clear; vacated cells get the fill attribute (its colour
// in mode 18, blank with it in the text modes).
void scrollCells(VideoMemory& video, int top, int left, int bottom, int right, int lines, bool up,
                 std::uint8_t fillAttribute);

// Sets the cursor shape (start line << 8 | end line) as BIOS function 01h
// does: start-line bits 5-6 set to 01 hide the cursor.
void setCursorShape(VideoMemory& video, std::uint16_t shape);

// Empties the whole screen of the current mode: pixels to index 0 and the
// text view forgotten, or the text buffer to blanks.
void clearWholeScreen(VideoMemory& video);

// The text view's cell (row, column from 0): in the text modes the text buffer's.
TextViewCell viewCell(const VideoMemory& video, int row, int column);

// Starts this process's graphics library state; the mode is the one that
// _setvideomode(_DEFAULTMODE) restores.
void startGraphicsLibrary(int modeAtStart);

}  // namespace kv

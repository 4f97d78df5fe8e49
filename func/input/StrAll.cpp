#include <cstdio>
#include <cstring>

#include "func/input/input.h"
#include "func/keys.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"
#include "platform/graph.h"

// What a key does, besides the codes of the key table itself.
constexpr short kTyped = -1;
constexpr short kAltDScan = 32;  // after a 0; a plain 32 is a blank
constexpr short kAltD = 256 + kAltDScan;

namespace {

// How a step of the edit loop goes on.
enum EditStep { kNextPass, kReadKey, kAccept, kAbandon };

// One call's editor. The field and the work buffer are edited at the same
// index throughout; the work buffer is the copy End, Ins and Del search.
struct Editor {
  char* work;
  char* field;
  short width;
  short row;
  short col;
  short first;
  short last;
  short colour;
  short cursor;
  bool ins;
  bool del;
};

}  // namespace

// Index of the last character that is neither a blank nor a NUL, -1 when none.
static short LastText(const char* s, short width) {
  for (short i = width - 1; i >= 0; i--) {
    if (s[i] != ' ' && s[i] != '\0') return i;
  }
  return -1;
}

static void DrawField(const Editor& ed, short last_index) {
  gfx::_setcolor(ed.colour);
  gfx::_settextposition(ed.row, ed.col);
  WrtStrVarLen(ed.field, ed.colour, page, last_index);
}

static void ShowForKey(const Editor& ed, short cursor_colour) {
  DrawField(ed, ed.width - 1);
  gfx::_settextcolor(cursor_colour);
  gfx::_settextposition(ed.row, ed.col + ed.cursor);
  gfx::_displaycursor(gfx::_GCURSORON);
  dos::fflush(stdin);
  ch = ' ';
}

// Only asked while the cursor is at the field's start.
static EditStep MouseStep(const Editor& ed) {
  MouseCursorOn();
  MouseSetPos(ed.row, ed.col + ed.cursor);
  MouseGetStatus();
  MouseCursorOff();
  if (m2 == 0) return kReadKey;
  gfx::_displaycursor(gfx::_GCURSOROFF);
  if (m2 == 3) return kAbandon;
  const short click_row = m4 / 16 + 1;
  const short click_col = m3 / 8 + 1;
  const short field_first = ed.col + ed.cursor;
  const bool on_field =
      click_row == ed.row && click_col >= field_first && click_col <= field_first + ed.width - 1;
  return (m2 == 1 || m2 == 2) && on_field ? kAccept : kNextPass;
}

// Leaves the code read in ch. A plain code from 65 to 122 is always a
// character; so is any code the key table does not hold, an unlisted
// extended key's scan code included.
static short ReadKey() {
  m2 = 0;
  ch = static_cast<short>(dos::getch());
  gfx::_displaycursor(gfx::_GCURSOROFF);
  if (ch >= kLetterFirst && ch <= kLetterLast) return kTyped;
  if (ch != 0) return ch;
  ch = static_cast<short>(dos::getch());
  return ch == kAltDScan ? kAltD : ch;
}

static void InsertBlank(Editor& ed) {
  const short end = LastText(ed.work, ed.width);
  if (end >= ed.cursor) {
    for (short i = (end < ed.width - 1 ? end : ed.width - 2); i >= ed.cursor; i--) {
      ed.work[i + 1] = ed.work[i];
      ed.field[i + 1] = ed.field[i];
    }
    ed.work[ed.cursor] = ed.field[ed.cursor] = ' ';
  }
  ed.ins = true;
}

static void DeleteChar(Editor& ed) {
  const short end = LastText(ed.work, ed.width);
  if (end >= ed.cursor) {
    for (short i = ed.cursor; i < end; i++) {
      ed.work[i] = ed.work[i + 1];
      ed.field[i] = ed.field[i + 1];
    }
    ed.work[end] = ed.field[end] = ' ';
  }
  UnTerm(ed.work, ed.width);
  UnTerm(ed.field, ed.width);
  ed.work[ed.width] = ed.field[ed.width] = '\0';
  DrawField(ed, ed.width - 1);
  ed.del = true;
}

static void ClearToEnd(Editor& ed) {
  for (short i = ed.cursor; i < ed.width; i++) ed.work[i] = ed.field[i] = ' ';
  ClrArea(ed.row, ed.col - 1, bclr, ed.width);
  DrawField(ed, ed.width - 1);
  if (ed.cursor < ed.width - 1) ed.cursor++;
}

// The first character typed at the start of a field replaces its old value;
// typing the last position accepts.
static EditStep TypeChar(Editor& ed) {
  if (ed.cursor == 0 && !ed.ins && !ed.del) {
    StrBlank(ed.work, ed.first, ed.last);
    StrBlank(ed.field, ed.first, ed.last);
  }
  ed.ins = ed.del = false;
  ed.work[ed.cursor] = ed.field[ed.cursor] = static_cast<char>(ch);
  DrawField(ed, ed.width - 1);
  ed.cursor++;
  return ed.cursor < ed.width ? kNextPass : kAccept;
}

static EditStep EditKey(Editor& ed, short key) {
  switch (key) {
    case kEnter:
    case kTab:
    case kUp:
    case kPgUp:
    case kDown:
    case kPgDn:
      return kAccept;
    case kEsc:
      return kAbandon;
    case kBackspace:
      if (ed.cursor > 0) {
        ed.cursor--;
        ed.work[ed.cursor] = ed.field[ed.cursor] = ' ';
      }
      return kNextPass;
    case kHome:
      ed.cursor = 0;
      return kNextPass;
    case kLeft:
      if (ed.cursor > 0) ed.cursor--;
      return kNextPass;
    case kRight:
      if (ed.cursor < ed.width - 1) ed.cursor++;
      return kNextPass;
    case kEnd: {
      const short end = LastText(ed.work, ed.width);
      if (end >= 0) ed.cursor = end + 1 < ed.width ? end + 1 : ed.width - 1;
      return kNextPass;
    }
    case kIns:
      InsertBlank(ed);
      return kNextPass;
    case kDel:
      DeleteChar(ed);
      return kNextPass;
    case kAltD:
      ClearToEnd(ed);
      return kNextPass;
    default:
      return TypeChar(ed);
  }
}

// The field stays terminated where it came in, or at its width.
static void AcceptField(const Editor& ed) {
  ed.field[ed.width] = '\0';
  short extent;
  FindLength(ed.field, &extent, ed.width);
  DrawField(ed, extent);
  ilen = static_cast<short>(std::strlen(ed.field));
  StrBlankCheck(ed.field, ilen, &l);
  UnTerm(ed.field, ed.width);
  ed.field[ilen] = '\0';
}

// The callers erase the field themselves.
static void AbandonField(const Editor& ed) {
  StrBlank(ed.field, ed.first, ed.last);
  ilen = 0;
  l = 0;
}

void StrAll(char* work, char* field, short /*mode*/, short width, short row, short col, short first,
            short last, short copy_pos, short field_colour, short cursor_colour) {
  Editor ed{work, field, width, row, col, first, last, field_colour, 0, false, false};
  gfx::_setcolor(7);
  StrBlank(work, first, last);
  StrCopy(work, field, first, last, copy_pos);

  EditStep step = kNextPass;
  while (step == kNextPass) {
    ShowForKey(ed, cursor_colour);
    step = ed.cursor == 0 ? MouseStep(ed) : kReadKey;
    if (step == kReadKey) step = EditKey(ed, ReadKey());
  }
  if (step == kAccept) {
    AcceptField(ed);
  } else {
    AbandonField(ed);
  }
}

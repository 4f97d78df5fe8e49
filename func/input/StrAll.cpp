#include <cstdio>
#include <cstring>

#include "func/input/input.h"
#include "func/keys.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"
#include "platform/graph.h"

namespace {

// Index of the last character that is neither a blank nor a NUL, -1 when none.
short LastText(const char* s, short width) {
  for (short i = width - 1; i >= 0; i--) {
    if (s[i] != ' ' && s[i] != '\0') return i;
  }
  return -1;
}

// What a key does, besides the codes of the key table itself.
constexpr short kTyped = -1;
constexpr short kAltDScan = 32;  // after a 0; a plain 32 is a blank
constexpr short kAltD = 256 + kAltDScan;

}  // namespace

// The field and the work buffer are edited at the same index throughout; the
// work buffer is the copy End, Ins and Del search.
void StrAll(char* work, char* field, short /*mode*/, short width, short row, short col, short first,
            short last, short copy_pos, short field_colour, short cursor_colour) {
  const short start_row = row;
  const short start_col = col;
  short cursor = 0;
  bool ins = false;
  bool del = false;
  gfx::_setcolor(7);
  StrBlank(work, first, last);
  StrCopy(work, field, first, last, copy_pos);

  auto draw = [&] {
    gfx::_setcolor(field_colour);
    gfx::_settextposition(start_row, start_col);
    WrtStrVarLen(field, field_colour, page, width - 1);
  };

  bool accepted = false;
  for (;;) {
    draw();
    gfx::_settextcolor(cursor_colour);
    gfx::_settextposition(start_row, start_col + cursor);
    gfx::_displaycursor(gfx::_GCURSORON);
    dos::fflush(stdin);
    ch = ' ';

    if (cursor == 0) {
      MouseCursorOn();
      MouseSetPos(start_row, start_col + cursor);
      MouseGetStatus();
      MouseCursorOff();
      if (m2 != 0) {
        gfx::_displaycursor(gfx::_GCURSOROFF);
        const short click_row = m4 / 16 + 1;
        const short click_col = m3 / 8 + 1;
        if (m2 == 3) break;
        if ((m2 == 1 || m2 == 2) && click_row == start_row && click_col >= start_col + cursor &&
            click_col <= start_col + cursor + width - 1) {
          accepted = true;
          break;
        }
        continue;
      }
    }

    m2 = 0;
    ch = static_cast<short>(dos::getch());
    gfx::_displaycursor(gfx::_GCURSOROFF);

    // A plain code from 65 to 122 is always a character; so is any code the
    // key table does not hold, an unlisted extended key's scan code included.
    short key = ch;
    if (ch >= kLetterFirst && ch <= kLetterLast) {
      key = kTyped;
    } else if (ch == 0) {
      ch = static_cast<short>(dos::getch());
      key = ch == kAltDScan ? kAltD : ch;
    }

    switch (key) {
      case kEnter:
      case kTab:
      case kUp:
      case kPgUp:
      case kDown:
      case kPgDn:
        accepted = true;
        break;
      case kEsc:
        break;
      case kBackspace:
        if (cursor > 0) {
          cursor--;
          work[cursor] = field[cursor] = ' ';
        }
        continue;
      case kHome:
        cursor = 0;
        continue;
      case kLeft:
        if (cursor > 0) cursor--;
        continue;
      case kRight:
        if (cursor < width - 1) cursor++;
        continue;
      case kEnd: {
        const short end = LastText(work, width);
        if (end >= 0) cursor = end + 1 < width ? end + 1 : width - 1;
        continue;
      }
      case kIns: {
        const short end = LastText(work, width);
        if (end >= cursor) {
          for (short i = (end < width - 1 ? end : width - 2); i >= cursor; i--) {
            work[i + 1] = work[i];
            field[i + 1] = field[i];
          }
          work[cursor] = field[cursor] = ' ';
        }
        ins = true;
        continue;
      }
      case kDel: {
        const short end = LastText(work, width);
        if (end >= cursor) {
          for (short i = cursor; i < end; i++) {
            work[i] = work[i + 1];
            field[i] = field[i + 1];
          }
          work[end] = field[end] = ' ';
        }
        UnTerm(work, width);
        UnTerm(field, width);
        work[width] = field[width] = '\0';
        draw();
        del = true;
        continue;
      }
      case kAltD:
        for (short i = cursor; i < width; i++) work[i] = field[i] = ' ';
        ClrArea(start_row, start_col - 1, bclr, width);
        draw();
        if (cursor < width - 1) cursor++;
        continue;
      default:
        if (cursor == 0 && !ins && !del) {
          StrBlank(work, first, last);
          StrBlank(field, first, last);
        }
        ins = del = false;
        work[cursor] = field[cursor] = static_cast<char>(ch);
        draw();
        cursor++;
        if (cursor < width) continue;
        accepted = true;  // the last position was typed
        break;
    }
    break;
  }

  if (!accepted) {
    StrBlank(field, first, last);
    ilen = 0;
    l = 0;
    return;
  }
  field[width] = '\0';
  short extent;
  FindLength(field, &extent, width);
  gfx::_setcolor(field_colour);
  gfx::_settextposition(start_row, start_col);
  WrtStrVarLen(field, field_colour, page, extent);
  ilen = static_cast<short>(std::strlen(field));
  StrBlankCheck(field, ilen, &l);
  UnTerm(field, width);
  field[ilen] = '\0';
}

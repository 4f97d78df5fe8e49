/*
 * Runs the selection screen on which files of the list are marked for copying. The window's bounds
 * and the caller's cursor pointers go into file-level variables, so the key and mouse handlers
 * share them without parameters. Each pass of the loop waits for a mouse button or a key and acts
 * on it, while dir_bytes runs as the total of the marked files. At the end CopyDeMark cuts the
 * list to the marked entries; with no marks the list stays whole.
 */
#include <cstdio>
#include <cstring>

#include "func/keys.h"
#include "func/list/list.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"
#include "platform/dos.h"
#include "platform/graph.h"

namespace {

short first_row, last_row, first_col, second_col, width;
short* row;
short* column;
short marked;  // marked files shown on row 29
short marks;   // marks made, which decide the end

bool ShowsTotals() {
  const char code = dos_func_code_sav[0];
  return code == '2' || code == '3' || code == '5' || code == '6';
}

void WriteFigure(short col, const char* text) {
  gfx::_settextposition(29, col);
  WrtStrVarLen(text, tclr, page, 8);
}

void WriteTotals(short col, short files, std::uint64_t bytes) {
  if (!ShowsTotals()) return;
  char text[12];
  DecStr(files, text, 8, static_cast<char>(blkchr));
  WriteFigure(col, text);
  SizeText(text, bytes);
  WriteFigure(col + 14, text);
}

// Row 20 in a window that starts at row 17, with env_page_num 22, is entry 20 - 17 + 22 = 25.
short Highlighted() { return *row - first_row + env_page_num; }

void HighlightFirst() {
  if (env_page_num < 0 || env_page_num > 299) env_page_num = 0;
  ShowItem(first_row, first_col, showarr[env_page_num], hwin);
  *row = first_row;
  *column = first_col;
}

// Moves the highlight; the entry it leaves ends right after its text again.
void Move(short direction) {
  // Read before ItemRowCol gets the row pointer, as the index is worked out from *row.
  const short left = Highlighted();
  ItemRowCol(row, column, direction, first_row, last_row, first_col, second_col, width);
  if (left >= 0 && left < 300) {
    short last;
    StrTerm(showarr[left], 50, &last);
  }
}

void Rewrite(short index) {
  EnvPrt(showarr[index], *row, *column, 50);
  WriteTotals(52, marked, dir_bytes);
}

// Enter on a file already marked adds nothing to the totals, but still moves the highlight on.
void Mark() {
  const short index = Highlighted();
  if (index < 0 || index > 299 || EntryTextLen(showarr[index], 50) == 0) return;
  if (!EntryMarked(index)) {
    file_size = ActSize(showbytes[index]);
    AddBytes(&dir_bytes, file_size);
    marked++;
    marks++;
    EntryMark(index);
  }
  Rewrite(index);
  Move(3);
}

void Unmark() {
  const short index = Highlighted();
  if (index < 0 || index > 299 || !EntryMarked(index)) return;
  EntryUnmark(index, 8);
  file_size = ActSize(showbytes[index]);
  // Unsigned subtraction would wrap, so the total stops at 0; it can be too small once AddBytes
  // has held it at its limit.
  dir_bytes = dir_bytes > file_size ? dir_bytes - file_size : 0;
  marked--;
  marks--;
  Rewrite(index);
  Move(3);
}

// Here 0 asks for the next page and -1 for the previous one, as the PgDn and PgUp cases pass them.
void Page(short down) {
  env_down = down;
  EnvPage(first_row, last_row, first_col, second_col, width);
  HighlightFirst();
}

void Click() {
  // Pixels become text cells 8 wide and 16 high: m4 = 256 is row 17, m3 = 24 is column 4.
  const short click_row = m4 / 16 + 1;
  const short click_col = m3 / 8 + 1;
  if (click_row < first_row) return Page(-1);
  if (click_row > last_row) return Page(0);
  const short index = click_row - first_row + env_page_num;
  if (index > 299) return;
  const short len = EntryTextLen(showarr[index], 50);
  // Only the text itself can be clicked: 12 characters from column 4 reach column 15.
  if (len == 0 || click_col > first_col + len - 1) return;
  const short old_index = Highlighted();
  if (old_index >= 0 && old_index < 300) ShowItem(*row, *column, showarr[old_index], bclr);
  ShowItem(click_row, first_col, showarr[index], hwin);
  *row = click_row;
  *column = first_col;
  // Mark and Unmark act on the highlighted entry, so the highlight has to be on the clicked one by
  // now.
  if (m2 == 1) Mark();
  if (m2 == 2) Unmark();
}

}  // namespace

void ShowCopySelect(short first, short last, short col, short col2, short list_width,
                    short* /*page_num*/, short* at_row, short* at_column) {
  first_row = first;
  last_row = last;
  first_col = col;
  second_col = col2;
  width = list_width;
  row = at_row;
  column = at_column;

  // Kept for the ending without marks, because dir_bytes is cleared below to total the marked
  // files.
  const std::uint32_t found_bytes = dir_bytes;
  const short files = show_num + 1;
  ClrArea(13, 13, bclr, 56);
  ClrArea(29, 4, bclr, 74);
  InpMes(13, 0, "ESC All-Enter To Select-F2 Unmark-Up/Down-PgUp/PgDn");
  if (list_cut == 1) ListCutMes(12);
  if (ShowsTotals()) {
    static const char header[] = "Files          Size               To Copy Files          Size";
    gfx::_settextposition(29, 4);
    WrtStrVarLen(header, htclr, page, static_cast<short>(std::strlen(header)));
  }
  WriteTotals(10, files, found_bytes);

  dir_bytes = 0;
  marked = 0;
  marks = 0;
  HighlightFirst();

  for (bool done = false; !done;) {
    dos::fflush(stdin);
    gfx::_settextposition(29, 78);
    MouseCursorOn();
    MouseSetPos(*row, *column);
    MouseGetStatus();
    MouseCursorOff();
    if (m2 != 0) {
      // Both buttons together end the selection, as Esc does.
      if (m2 == 3) {
        done = true;
      } else {
        Click();
      }
      continue;
    }

    short key = static_cast<short>(dos::getch());
    // An extended key arrives as 0 followed by its code.
    if (key == 0) key = static_cast<short>(dos::getch());
    switch (key) {
      case kEnter:
        Mark();
        break;
      case kF2:
        Unmark();
        break;
      case kEsc:
        done = true;
        break;
      case kUp:
        Move(2);
        break;
      case kDown:
        Move(3);
        break;
      case kLeft:
        Move(5);
        break;
      case kRight:
        Move(4);
        break;
      case kPgUp:
        Page(-1);
        break;
      case kPgDn:
        Page(0);
        break;
      default:
        if (key == kBlank || (key >= kLetterFirst && key <= kLetterLast)) {
          AlphaPosition(key, first_row, last_row, first_col, second_col, width);
          *row = first_row;
          *column = first_col;
        }
        break;
    }
  }

  if (list_cut == 1) ClrArea(12, 13, bclr, 54);
  ClrArea(13, 13, bclr, 56);
  ilen = 0;
  if (marks == 0) {
    WriteTotals(52, files, found_bytes);  // everything goes; dir_bytes stays 0
  } else {
    CopyDeMark();
  }
}

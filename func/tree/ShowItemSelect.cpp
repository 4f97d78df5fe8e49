/*
 * Lets the user pick one entry of the paged list by mouse or key, looping until ilen leaves -1: 1
 * for a pick, 0 for a cancel. The entry itself is not handed back; a caller works it out from *row
 * and env_page_num, the list index at the top row. A box in hwin marks the current entry, and
 * drawing it again in bclr takes it away.
 */
#include <cstdio>

#include "func/keys.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/tree/tree.h"
#include "platform/dos.h"
#include "platform/graph.h"

namespace {

// Highlights the first entry on the page.
void HighlightFirst(short first_row, short col, short* row, short* column) {
  // A page start outside 0 to 299 would read beyond showarr, so it falls back to the first entry.
  if (env_page_num < 0 || env_page_num > 299) env_page_num = 0;
  ShowItem(first_row, col, showarr[env_page_num], hwin);
  *row = first_row;
  *column = col;
}

// The list index shown at a row of the page, -1 past the list.
short IndexAt(short row, short first_row) {
  // With first_row 17 and env_page_num 290, row 26 gives 299, while row 27 gives 300 and so -1.
  const short index = row - first_row + env_page_num;
  return index <= 299 ? index : -1;
}

}  // namespace

void ShowItemSelect(short first_row, short last_row, short col, short second_col, short width,
                    short* /*page_num*/, short* row, short* column) {
  ClrArea(29, 4, bclr, 74);
  InpMes(29, 0, "Use Up/Down/Right/Left Arrows or Pgup/Pgdn - Enter or ESC");
  if (tree_cut == 1) TreeCutMes(13);
  HighlightFirst(first_row, col, row, column);

  ilen = -1;
  while (ilen == -1) {
    dos::fflush(stdin);
    gfx::_settextposition(29, 78);
    MouseCursorOn();
    MouseSetPos(28, 4);
    MouseGetStatus();
    MouseCursorOff();

    if (m2 != 0) {
      if (m2 == 3) {
        ilen = 0;
        continue;
      }
      // Pixels become text cells of 8 by 16, counted from 1: m4 = 256 is row 17.
      const short click_col = m3 / 8 + 1;
      const short click_row = m4 / 16 + 1;
      if (click_row < first_row || click_row > last_row) {
        env_down = click_row < first_row ? -1 : 0;
        EnvPage(first_row, last_row, col, second_col, width);
        HighlightFirst(first_row, col, row, column);
        continue;
      }
      const short index = IndexAt(click_row, first_row);
      if (index < 0) continue;
      const short len = EntryTextLen(showarr[index], 50);
      // Only the text itself can be clicked: 10 characters from column 4 end at column 13, so
      // column 14 is ignored.
      if (len == 0 || click_col > col + len - 1) continue;
      // Worked out before the new box is drawn: a caller may pass rw and cl as row and column, and
      // ShowItem overwrites both.
      const short old_index = IndexAt(*row, first_row);
      if (old_index >= 0) ShowItem(*row, *column, showarr[old_index], bclr);
      ShowItem(click_row, col, showarr[index], hwin);
      *row = click_row;
      *column = col;
      ilen = 1;
      continue;
    }

    short key = static_cast<short>(dos::getch());
    // Extended keys such as the arrows arrive as 0 followed by a second code.
    if (key == 0) key = static_cast<short>(dos::getch());
    switch (key) {
      case kEnter:
        ilen = 1;
        break;
      case kEsc:
        ilen = 0;
        break;
      case kUp:
        ItemRowCol(row, column, 2, first_row, last_row, col, second_col, width);
        break;
      case kDown:
        ItemRowCol(row, column, 3, first_row, last_row, col, second_col, width);
        break;
      case kLeft:
        ItemRowCol(row, column, 5, first_row, last_row, col, second_col, width);
        break;
      case kRight:
        ItemRowCol(row, column, 4, first_row, last_row, col, second_col, width);
        break;
      case kPgUp:
      case kPgDn:
        env_down = key == kPgUp ? -1 : 0;
        EnvPage(first_row, last_row, col, second_col, width);
        HighlightFirst(first_row, col, row, column);
        break;
      default:
        if (key == kBlank || (key >= kLetterFirst && key <= kLetterLast)) {
          AlphaPosition(key, first_row, last_row, col, second_col, width);
          *row = first_row;
          *column = col;
        }
        break;
    }
  }

  if (tree_cut == 1) ClrArea(13, 13, bclr, 54);
  ClrArea(29, 4, bclr, 74);
}

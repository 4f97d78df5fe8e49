/*
 * Shows the file list as a paged directory listing with name, size and time stamp. ShowDir first
 * rewrites the entries as display lines, then draws the count and a page, and turns pages on keys
 * or clicks until Esc or both buttons end it. dir_switch is 1 while the listing is up. A caller
 * that had set it to 3 gets control back as soon as the screen is drawn, with dir_switch still 1
 * and the listing left standing.
 */
#include "platform/dos.h"
// After the run-time header, whose stat members the host's macros would rename.
#include <cstdio>
#include <cstring>

#include "func/keys.h"
#include "func/list/list.h"
#include "func/paths/paths.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"
#include "platform/graph.h"

namespace {

// Name (1-13), size text (14-21) and time stamp (24-47) of one file entry.
void ListingLine(short index) {
  char path[52];
  char name[52];
  short last;
  StrCopy(path, showarr[index], 1, 50, 1);
  StrTerm(path, 50, &last);

  StrBlank(path_hold, 1, 50);
  // This also replaces dir_path with the directory of the entry at hand.
  PathFile(path, dir_path, name);
  for (short i = 0; i < 13 && name[i] != '\0'; i++) path_hold[i] = name[i];
  for (short i = 0; i < 8 && showsize[index][i] != '\0'; i++)
    path_hold[13 + i] = showsize[index][i];

  struct dos::stat info;
  // A file that stat cannot find keeps its name and size, with the stamp left blank.
  if (path[0] != '\0' && dos::stat(path, &info) == 0) {
    const char* stamp = dos::ctime(&info.st_mtime);
    if (stamp != nullptr) {
      // The text from ctime is 24 characters and a newline, which must stay out of the line.
      for (short i = 0; i < 24 && stamp[i] != '\0' && stamp[i] != '\n'; i++) {
        path_hold[23 + i] = stamp[i];
      }
    }
  }
  // From here the entry holds a display line instead of its path, so a second pass could not look
  // the file up again.
  StrCopy(showarr[index], path_hold, 1, 50, 1);
}

void Page(short down) {
  env_down = down;
  EnvPage(17, 27, 4, 0, 50);
}

}  // namespace

void ShowDir() {
  const short entry_switch = dir_switch;
  gfx::_settextposition(15, 76);
  writString("   ", bclr, page);
  ClrArea(13, 13, bclr, 54);

  if (dos_func_code[0] != '9') {
    for (short i = 0; i <= show_num && i < 300; i++) ListingLine(i);
  }
  env_page_num = 300;
  env_down = 0;
  dir_switch = 1;

  if (EntryTextLen(showarr[0], 50) == 0) {
    SetArea(18, 245, 621, 443, bclr);
    gfx::_settextposition(22, 18);
    WrtStrVarLen("There Were No Files Found ! - ESC To Continue", hwin, page, 45);
    if (entry_switch == 3) return;
  } else {
    char count[12];
    CountText(static_cast<short>(show_num + 1), count);
    gfx::_settextposition(15, 76);
    writString(count, hwin, page);
    if (to_copy_bytes == 0) {
      char bytes[24];
      ClrArea(29, 66, bclr, 10);
      gfx::_settextposition(29, 61);
      writString("Size", htclr, page);
      dos::ultoa(from_copy_bytes, bytes, 10);
      BumpChar(bytes, 9, static_cast<char>(blkchr));
      gfx::_settextposition(29, 66);
      writString(bytes, tclr, page);
    }
    EnvPage(17, 27, 4, 0, 50);
    ClrArea(13, 13, bclr, 54);
    if (entry_switch == 3) {
      if (list_cut == 1) ListCutMes(13);
      return;
    }
    if (list_cut == 1) ListCutMes(12);
    InpMes(13, 0, "PgUp , PgDn , or ESC To End");
  }

  for (;;) {
    MouseCursorOn();
    MouseSetPos(28, 4);
    MouseGetStatus();
    MouseCursorOff();
    if (m2 != 0) {
      if (m2 == 3) break;
      // A click at m4 = 250 is row 250 / 16 + 1 = 16, just above the window, and pages up.
      const short row = m4 / 16 + 1;
      if (row < 17) Page(-1);
      if (row > 27) Page(0);
      continue;
    }
    dos::fflush(stdin);
    short key = static_cast<short>(dos::getch());
    if (key == 0) key = static_cast<short>(dos::getch());
    if (key == kEsc) break;
    if (key == kPgUp) {
      Page(-1);
    } else if (key == kPgDn) {
      Page(0);
    } else if (key == kBlank || (key >= kLetterFirst && key <= kLetterLast)) {
      AlphaPosition(key, 17, 27, 4, 99, 50);
    }
  }

  if (list_cut == 1) ClrArea(12, 13, bclr, 54);
  ClrArea(13, 13, bclr, 54);
  SetArea(18, 245, 621, 443, bclr);
  dir_switch = 0;
}

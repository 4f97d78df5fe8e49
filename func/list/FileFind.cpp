#include <cstring>

#include "func/list/list.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/collation.h"
#include "func/strings/strings.h"
#include "platform/dos.h"
#include "platform/graph.h"

namespace {

// Adds the files of one directory to the list. The pattern is joined to the
// directory's full path, so the files found are that directory's whatever
// drive is current.
void SearchDirectory(const char* directory, const char* pattern, short* count) {
  char where[200];
  std::strcpy(where, directory);
  const size_t len = std::strlen(where);
  if (len > 0 && where[len - 1] != '\\') std::strcat(where, "\\");
  const size_t dir_len = std::strlen(where);
  std::strncat(where, pattern, sizeof where - dir_len - 14);

  // Find-first reports each file's attributes itself: no second look is needed.
  dos::find_t found;
  if (dos::_dos_findfirst(where, 0x27, &found) != 0) return;
  do {
    file_size = found.size;
    FileAccumSize(&dir_bytes);
    DosHexCheck(&dos_ret, static_cast<unsigned char>(found.attrib));
    if (dos_ret != 0) continue;
    if (*count < 299) {
      EnvArray(directory, found.name, 50, count);
    } else {
      // Counted on as far as the count goes, never round to negative.
      if (*count < 32767) (*count)++;
      FileShow(299);
    }
  } while (dos::_dos_findnext(&found) == 0);
}

// Shows the directory being searched in the place cleared for it.
void ShowSearched(const char* directory, short row, short col) {
  ClrArea(row, col + 26, bclr, 30);
  gfx::_settextposition(row, col + 26);
  WrtStrVarLen(directory, tclr, page, 28);
}

}  // namespace

void FileFind(const char* pattern, char* path, short one_dir, short row, short col,
              short last_index, short* count) {
  short last;
  bytes_to_copy = 0;
  StrTerm(path, 50, &last);

  ClrArea(row, 4, bclr, 73);
  gfx::_settextposition(row, col);
  writString("Searching Directory . . .", htclr, page);
  gfx::_settextposition(row, 60);
  writString("# Of Files", htclr, page);

  if (one_dir != 0) {
    StrBlank(new_str, 1, 50);
    ShowSearched(path, row, col);
    // A directory that cannot be entered has no files to offer.
    if (dos::chdir(path) == 0) SearchDirectory(path, pattern, count);
  } else {
    const short path_len = static_cast<short>(std::strlen(path));
    const bool root = path_len > 0 && path[path_len - 1] == '\\';
    if (last_index > 191) last_index = 191;
    short searched = -1;
    for (short i = 0; i <= last_index; i++) {
      char* entry = filepath[i];
      short blank;
      StrBlankCheck(entry, 50, &blank);
      if (blank == 1) continue;
      StrTerm(entry, 50, &last);
      StrCompHL(path, entry, 1, path_len, 1);
      const char end = entry[path_len < 50 ? path_len : 50];
      const bool taken =
          comp_HL_result == 0 && path_len > 0 && (root || end == '\0' || end == ' ' || end == '\\');
      if (taken) {
        // The tree list holds each path as DOS names it, which is what DOS
        // would report as the current directory there.
        StrBlank(new_str, 1, 50);
        ShowSearched(entry, row, col);
        std::strcpy(new_str, entry);
        SearchDirectory(new_str, pattern, count);
        searched = i;
      }
      UnTerm(entry, 50);
    }
    // The drive is left in the last directory searched.
    if (searched >= 0) {
      StrTerm(filepath[searched], 50, &last);
      dos::chdir(filepath[searched]);
      UnTerm(filepath[searched], 50);
    }
  }

  ClrArea(row, 4, bclr, 73);
  env_page_num = 0;
}

#include <cstdlib>
#include <cstring>

#include "func/paths/paths.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"
#include "platform/dos.h"

namespace {

constexpr short kTreeSlots = 191;  // the scan never writes entry 191
constexpr short kLevelSlots = 75;
constexpr short kPathWidth = 50;

// The length of the path GetDTA would make of a level entry and a found name.
short FoundPathLength(short level_len, const char* name) {
  short len = level_len + (level_len > 3 ? 1 : 0);
  for (short i = 0; i < 13 && name[i] != '\0' && name[i] != ' '; i++) len++;
  return len;
}

// Scans the level entries 0 to count - 1 of dir; false once the tree list is
// full and a further directory was met.
bool ScanBatch(short count, short* tree_count) {
  dos::find_t* dta = dos::_dos_getdta();
  short next = 0;
  for (short l = 0; l < count; l++) {
    // The pattern names the whole path (the root is current), so find-first
    // enters the directory itself: one it cannot read yields no sub-directory.
    const short len = static_cast<short>(std::strlen(dir[l]));
    SetDTA(len == 3 ? 99 : l);
    union dos::REGS regs = {};
    // Directories alone (the high byte: attributes an entry must have), so
    // the files beside them are never read.
    regs.x.ax = static_cast<unsigned short>(dos::_dos_findfirst(dta_path, 0x1010, dta));
    while (regs.x.ax == 0) {
      if (static_cast<unsigned char>(dta->attrib) == 0x10 && dta->name[0] != '.') {
        if (*tree_count == kTreeSlots) {
          tree_cut = 1;
          return false;
        }
        // A path DOS could not be told in 50 characters is left out whole.
        if (FoundPathLength(len, dta->name) > kPathWidth) {
          tree_cut = 1;
        } else {
          GetDTA(*tree_count, l, next);
          (*tree_count)++;
          next++;
        }
      }
      regs.h.ah = 0x4F;
      dos::intdos(&regs, &regs);
    }
  }
  return true;
}

}  // namespace

void SetDosPath(const char* root_pattern) {
  char root[4];
  StrCopy(root, root_pattern, 1, 3, 1);
  short drive = 1;
  while (drive < 26 && drive_letters[drive - 1] != root[0]) drive++;
  dos::_dos_setdrive(drive, &number_of_drives);
  dos::chdir(root);

  for (short i = 0; i < kTreeSlots; i++) {
    std::memset(filepath[i], '{', kPathWidth);
    filepath[i][kPathWidth] = '\0';
  }
  for (short i = 0; i < kLevelSlots; i++) {
    StrBlank(dir[i], 1, kPathWidth);
    StrBlank(dir_sub[i], 1, kPathWidth);
  }
  StrBlank(filepath[0], 1, kPathWidth);
  std::memcpy(filepath[0], root, 3);
  tree_cut = 0;

  // Breadth first: a level is a run of tree entries, scanned through dir in
  // batches of at most 75, which keeps a level of any width inside the list.
  short tree_count = 1;
  short level_first = 0;
  short level_end = 1;
  bool room = true;
  while (room && level_first < level_end) {
    for (short batch = level_first; room && batch < level_end; batch += kLevelSlots) {
      short count = level_end - batch;
      if (count > kLevelSlots) count = kLevelSlots;
      for (short l = 0; l < kLevelSlots; l++) StrBlank(dir[l], 1, kPathWidth);
      for (short l = 0; l < count; l++) {
        short last;
        StrCopy(dir[l], filepath[batch + l], 1, kPathWidth, 1);
        StrTerm(dir[l], kPathWidth, &last);
      }
      for (short l = 0; l < kLevelSlots; l++) StrBlank(dir_sub[l], 1, kPathWidth);
      room = ScanBatch(count, &tree_count);
    }
    level_first = level_end;
    level_end = tree_count;
  }

  ChangeDrive(old_drive, cur_dir);
  dos::_getdcwd(old_drive, cur_dir, 50);

  for (short i = 0; i < tree_count; i++) AddSlash(filepath[i], 51);
  std::qsort(filepath, kTreeSlots, sizeof filepath[0], SortRet);
  for (short i = 0; i < tree_count; i++) {
    UnSlash(filepath[i], 51);
    filepath[i][kPathWidth] = '\0';
  }
}

#include <cstring>

#include "func/list/list.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "func/tree/tree.h"

void FuncFile(const char* name) {
  short last;
  StrBlank(work_str, 1, 128);
  for (short i = 0; i < 128 && name[i] != '\0'; i++) work_str[i] = name[i];
  StrTerm(work_str, 128, &last);

  // ABC searches ABC*.*, ABC. searches ABC.*, anything with more after its
  // first dot is searched as typed.
  const char* dot = std::strchr(work_str, '.');
  if (dot == nullptr) {
    std::strcat(work_str, "*.*");
  } else if (dot[1] == '\0') {
    std::strcat(work_str, "*");
  }

  for (short i = 0; i < 300; i++) {
    StrBlank(showarr[i], 1, 50);
    StrBlank(showsize[i], 1, 8);
    showbytes[i] = 0;
  }
  show_num = 0;
  bytes_to_copy = 0;

  // Every directory the tree list holds is searched, not only its first 126.
  std::strcpy(path_hold, dir_path);
  FileFind(work_str, dir_path, type_switch, 29, 4, 190, &show_num);
  std::strcpy(dir_path, path_hold);
  show_num--;
  list_cut = show_num > 298 ? 1 : 0;

  env_page_num = 300;
  env_down = 0;
  EnvPage(17, 27, 4, 40, 38);
}

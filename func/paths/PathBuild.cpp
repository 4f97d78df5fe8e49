#include <string.h>

#include "func/paths/paths.h"
#include "func/state.h"
#include "func/strings/strings.h"

void PathBuild(char* path, const char* name) {
  short len, pos, n;

  len = strlen(path);
  pos = 0;
  if (len != 0) {
    path[len] = '\\';
    path[len + 1] = 0;
    pos = len + 1;
  }
  /* only the name's text: a padded 50-character field would overrun the path */
  n = strlen(name);
  while (n > 0 && name[n - 1] == ' ') n--;
  memcpy(path + pos, name, n);
  path[pos + n] = 0;
  StrTerm(path, pos + n, &ilen);
}

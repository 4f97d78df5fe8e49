/*
 * Composes the tree line from the command word, the drive and the directory, without a file name.
 */
#include "func/exec/exec.h"
#include "func/paths/paths.h"
#include "func/state.h"

void TreeBuild() {
  LineStart(work_str, 128);
  LineAdd(work_str, 128, tree);
  LineAdd(work_str, 128, " ");
  LineAdd(work_str, 128, dr_spec);
  PathBuild(work_str, search_dir);
}

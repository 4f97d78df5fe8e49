/*
 * Shows one fixed notice through InpMes on the caller's row.
 */
#include "func/screen/screen.h"
#include "func/tree/tree.h"

void TreeCutMes(short row) { InpMes(row, 0, "Only Part Of This Drive's Tree Is Listed"); }

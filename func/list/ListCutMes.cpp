/*
 * Shows the notice of a shortened list, centred on the given row.
 */
#include "func/list/list.h"
#include "func/screen/screen.h"

void ListCutMes(short row) { InpMes(row, 0, "Only The First 299 Files Found Are Listed"); }

#include "func/list/list.h"
#include "func/tree/tree.h"

// The listing's pages are written as the list box writes its own.
void FilePrint(short first_row, short last_row, short col, short second_col, short width,
               short index) {
  EnvPrint(first_row, last_row, col, second_col, width, index);
}

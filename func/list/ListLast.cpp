#include "func/list/list.h"
#include "func/state.h"

// show_num goes on counting the files found beyond the list.
short ListLast() { return show_num < 299 ? show_num : 299; }

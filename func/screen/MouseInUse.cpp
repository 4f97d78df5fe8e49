/*
 * Gate for the mouse wrappers; lower-case y passes in mosyn but not in mos_sup.
 */
#include "func/screen/screen.h"
#include "func/state.h"

bool MouseInUse() { return (mosyn[0] == 'Y' || mosyn[0] == 'y') && mos_sup == 'Y'; }

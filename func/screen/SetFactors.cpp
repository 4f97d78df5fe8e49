#include "func/screen/screen.h"
#include "func/state.h"

// The screens are laid out for 640x480 in 30 rows of 80 columns, whatever mode was set.
void SetFactors() {
  r_p = 16;
  c_p = 8;
  o_width = 8;
  r_factor = 1.0f;
  c_p_factor = 1.0f;
  r_p_factor = 1.0f;
}

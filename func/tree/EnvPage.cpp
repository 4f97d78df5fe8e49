/*
 * Clears the list area, moves env_page_num as env_down asks and lets EnvPrint draw from there. A
 * negative env_down goes back a page, 0 goes forward, and a positive value keeps the index, which
 * AlphaPosition uses after its search.
 */
#include "func/list/list.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/tree/tree.h"

void EnvPage(short first_row, short last_row, short col, short second_col, short width) {
  SetArea(18, 245, 621, 443, bclr);

  // With one column a page is half as long: env_page 22 gives 11 entries.
  const short step = second_col > 0 ? env_page : env_page / 2;
  if (env_down < 0) {
    env_page_num -= step;
    // Back from the first page: the full page that ends with the last entry.
    if (env_page_num < 0) env_page_num = ListLast() - step + 1;
    // A list shorter than one page would otherwise start below 0.
    if (env_page_num < 0) env_page_num = 0;
  } else if (env_down == 0) {
    env_page_num = env_page_num >= 299 ? 0 : env_page_num + step;
  }
  // Paging past the last entry, or onto a blank one, wraps to the start of the list.
  if (env_page_num < 0 || env_page_num >= 299 || env_page_num > show_num ||
      EntryTextLen(showarr[env_page_num], 50) == 0) {
    env_page_num = 0;
  }

  EnvPrint(first_row, last_row, col, second_col, width, env_page_num);
  env_down = 0;
}

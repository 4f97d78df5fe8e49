/*
 * Turns a file count into three-character text, holding larger counts at 999.
 */
#include "func/list/list.h"
#include "func/state.h"
#include "func/strings/strings.h"

void CountText(short count, char* text) {
  DecStr(count < 999 ? count : 999, text, 3, static_cast<char>(blkchr));
}

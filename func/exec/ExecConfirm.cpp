#include <cstdio>
#include <cstring>

#include "func/exec/exec.h"
#include "func/keys.h"
#include "func/screen/screen.h"
#include "func/state.h"
#include "func/strings/strings.h"
#include "platform/dos.h"
#include "platform/graph.h"

namespace {

constexpr short kShownWidth = 76;  // what fits inside the frame, boxed
constexpr short kMessageEnd = 65;  // the message line, columns 13 to 65
const char kPrompt[] = "ESC To Terminate - Any Key To Contunue";

// A line too wide for one row is shown whole over rows 11 and 12; what is
// marked then goes before the prompt.
void ShowWide(short length, const char* marked) {
  char part[kShownWidth + 1];

  StrCopy(part, work_str, 1, kShownWidth, 1);
  InpMes(11, 3, part);
  StrCopy(part, work_str, kShownWidth + 1, length, 1);
  InpMes(12, 3, part);
  if (marked[0] != '\0') {
    InpMes(13, 3, marked);
    InpMes(13, static_cast<short>(std::strlen(marked) + 8), kPrompt);
  } else {
    InpMes(13, 0, kPrompt);
  }
}

// A line reaching past the message line covers the function labels beside
// it: afterwards its rows are cleared and the labels written again.
void ClearWide() {
  static const char* const labels[] = {"7=Create", "8=Resize", "9=Tree"};
  for (short row = 11; row <= 13; row++) {
    ClrArea(row, 3, bclr, kShownWidth + 1);
    gfx::_settextposition(row, 68);
    writString(labels[row - 11], tclr, page);
  }
}

}  // namespace

short ExecConfirm() {
  const short length = static_cast<short>(std::strlen(work_str));
  const bool wide = length > kShownWidth;
  char marked[32] = "";
  short go_on = 1;

  if (dos_func_code[0] == '2' || dos_func_code[0] == '6') MarkedText(marked);
  if (wide) {
    ShowWide(length, marked);
  } else {
    if (marked[0] != '\0') InpMes(11, 0, marked);
    InpMes(12, 0, work_str);
    InpMes(13, 0, kPrompt);
  }
  MouseInit();
  MouseCursorOn();
  MouseSetPos(15, 40);
  MouseGetStatus();
  MouseCursorOff();
  if (m2 != 0) {
    if (m2 == 3) go_on = 0;
  } else {
    dos::fflush(stdin);
    ch = static_cast<short>(dos::getch());
    if (ch == 0) ch = static_cast<short>(dos::getch());
    if (ch == kEsc) go_on = 0;
  }
  // Centred, a line of 52 or 53 characters already ends past the message line.
  if (wide || (80 - length) / 2 + length > kMessageEnd)
    ClearWide();
  else if (marked[0] != '\0')
    ClrArea(11, 13, bclr, 54);
  return go_on;
}

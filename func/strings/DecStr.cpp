/*
 * Formats a number to width w; 0 stays "0" at width 1 but turns into all fill at a greater width.
 */
#include <cstring>

#include "func/strings/strings.h"
#include "platform/dos.h"

void DecStr(short value, char* dest, short w, char fill) {
  dos::itoa(value, dest, 10);
  if (static_cast<short>(std::strlen(dest)) != w) BumpChar(dest, w, fill);
}

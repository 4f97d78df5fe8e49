#include "platform/dos.h"

namespace dos {

namespace {

// Digits of value in radix, lower-case letters above 9, as the run-time wrote them.
char* writeDigits(unsigned long long value, bool negative, char* buffer, int radix) {
  if (buffer == nullptr) {
    return nullptr;
  }
  if (radix < 2 || radix > 36) {
    buffer[0] = '\0';
    return buffer;
  }
  char reversed[72];
  int count = 0;
  do {
    int digit = static_cast<int>(value % static_cast<unsigned>(radix));
    reversed[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    value /= static_cast<unsigned>(radix);
  } while (value != 0);
  char* out = buffer;
  if (negative) {
    *out++ = '-';
  }
  while (count > 0) {
    *out++ = reversed[--count];
  }
  *out = '\0';
  return buffer;
}

// Only decimal text carries a sign; other radixes show the two's complement.
template <typename Signed, typename Unsigned>
char* signedText(Signed value, char* buffer, int radix) {
  if (radix == 10 && value < 0) {
    return writeDigits(0ULL - static_cast<unsigned long long>(value), true, buffer, radix);
  }
  return writeDigits(static_cast<Unsigned>(value), false, buffer, radix);
}

}  // namespace

char* itoa(int value, char* buffer, int radix) {
  return signedText<int, unsigned>(value, buffer, radix);
}

char* ltoa(long value, char* buffer, int radix) {
  return signedText<long, unsigned long>(value, buffer, radix);
}

char* ultoa(unsigned long value, char* buffer, int radix) {
  return writeDigits(value, false, buffer, radix);
}

}  // namespace dos

#include <cstdio>
#include <ctime>

#include "platform/dos.h"

namespace dos {

char* ctime(const time_t* timer) {
  // One static text, overwritten by the next call, as the run-time had it.
  static char text[32];
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (timer == nullptr) {
    return nullptr;
  }
  std::time_t host = static_cast<std::time_t>(*timer);
  std::tm local{};
  if (::localtime_r(&host, &local) == nullptr || local.tm_year + 1900 < 0 ||
      local.tm_year + 1900 > 9999) {
    // Only four digits of year fit the 24 characters.
    return nullptr;
  }
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d\n", kDays[local.tm_wday],
                kMonths[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_year + 1900);
  return text;
}

}  // namespace dos

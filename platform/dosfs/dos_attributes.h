// DOS attributes and time stamps over host files: read-only is the owner's
// write permission, hidden/system/archive live in the user.DOSATTRIB extended
// attribute, a host dot-file reads hidden.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/host_path_resolver.h"

namespace kv {

constexpr unsigned kAttributeReadOnly = 0x01;
constexpr unsigned kAttributeHidden = 0x02;
constexpr unsigned kAttributeSystem = 0x04;
constexpr unsigned kAttributeVolume = 0x08;
constexpr unsigned kAttributeDirectory = 0x10;
constexpr unsigned kAttributeArchive = 0x20;

unsigned readAttributes(const DosEntry& entry);

// Sets read-only, hidden, system and archive; any other bit is refused with
// access denied, as DOS did. A bit the host cannot keep reads back clear.
// Through the file's descriptor when it is open (a shorter way for the host).
DosError writeAttributes(const DosEntry& entry, unsigned attributes, int descriptor = -1);

// Makes a file read-only or writable (the owner's write permission) and no
// more; through its descriptor when one is given.
DosError setHostReadOnly(const char* hostPath, bool readOnly, int descriptor = -1);

struct DosTimestamp {
  std::uint16_t date;  // (year - 1980) << 9 | month << 5 | day
  std::uint16_t time;  // hours << 11 | minutes << 5 | seconds / 2
};

// Local time; anything before 1980 shows 1980-01-01 00:00, after 2107 the last day.
DosTimestamp dosTimestamp(std::int64_t seconds);

// A DOS date and time as local time's fields, unchecked; the host is left to
// find whether summer time applies.
std::tm brokenDownTime(DosTimestamp stamp);

// The seconds since 1970 a DOS date and time stand for in local time; false
// for a date or time out of range.
bool hostSeconds(DosTimestamp stamp, std::int64_t& seconds);
// The same under zone, the TZ the program has now (null: none), looked up
// once for the many stamps of a listing.
bool hostSeconds(DosTimestamp stamp, std::int64_t& seconds, const char* zone);

}  // namespace kv

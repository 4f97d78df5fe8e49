/*
 * Decodes the two 128-byte records of the older sets from bytes already in memory, ParseSetId the
 * diskette's identity and ParseHeader the start of a saved file. Both refuse a first byte other
 * than 0 or FFh, and ParseHeader puts the path it splits through the name checks of backup_format.
 * Either may have filled part of its result when it returns false.
 */
#include "command/backup_old_format.h"

#include "command/backup_format.h"

namespace backup_old_format {

namespace {

constexpr unsigned char kLast = 0xFF;
constexpr int kDisketteOffset = 1;
constexpr int kYearOffset = 3;
constexpr int kDayOffset = 5;
constexpr int kMonthOffset = 6;
constexpr int kPathOffset = 5;
constexpr int kPathLengthOffset = 0x53;
constexpr int kMaxPath = kPathLengthOffset - kPathOffset;

unsigned Word(const unsigned char* at) { return at[0] | (at[1] << 8); }

}  // namespace

bool ParseSetId(const std::vector<unsigned char>& bytes, SetId& id) {
  if (bytes.size() != kHeaderSize || (bytes[0] != 0 && bytes[0] != kLast)) {
    return false;
  }
  id.last = bytes[0] == kLast;
  id.diskette = static_cast<int>(Word(&bytes[kDisketteOffset]));
  id.year = Word(&bytes[kYearOffset]);
  id.day = bytes[kDayOffset];
  id.month = bytes[kMonthOffset];
  return id.diskette > 0;
}

bool ParseHeader(const unsigned char* bytes, Header& header) {
  if (bytes[0] != 0 && bytes[0] != kLast) {
    return false;
  }
  header.last_part = bytes[0] == kLast;
  header.diskette = bytes[kDisketteOffset];
  // For \WORK\LETTER.TXT the byte holds 17 and length is 16; once the leading backslash is gone,
  // the split at the last one gives WORK and LETTER.TXT.
  int length = bytes[kPathLengthOffset] - 1;  // the count takes in the zero after the path
  if (length <= 0 || length > kMaxPath) {
    return false;
  }
  std::string path(reinterpret_cast<const char*>(bytes + kPathOffset),
                   static_cast<std::size_t>(length));
  // A zero inside the counted length means that count and text disagree.
  if (path.find('\0') != std::string::npos) {
    return false;
  }
  if (path[0] == '\\') {
    path.erase(0, 1);  // the path starts at the root either way
  }
  std::size_t last = path.rfind('\\');
  header.directory = last == std::string::npos ? "" : path.substr(0, last);
  header.name = last == std::string::npos ? path : path.substr(last + 1);
  return backup_format::SafeDirectory(header.directory) && backup_format::SafeName(header.name);
}

}  // namespace backup_old_format

// The FAT format on the image, shared by the parts of the volume: where
// the boot sector and a directory entry keep each figure, the FAT's marks,
// and an entry's bytes read and written.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/fat_volume.h"

namespace kv::fat {

// Where a boot sector keeps its figures (its parameter block from kBytesPerSector on).
namespace bootField {
constexpr std::size_t kJump = 0;
constexpr std::size_t kMaker = 3;
constexpr std::size_t kBytesPerSector = 11;
constexpr std::size_t kSectorsPerCluster = 13;
constexpr std::size_t kReservedSectors = 14;
constexpr std::size_t kFatCount = 16;
constexpr std::size_t kRootEntries = 17;
constexpr std::size_t kTotalSectors = 19;
constexpr std::size_t kMedia = 21;
constexpr std::size_t kSectorsPerFat = 22;
constexpr std::size_t kSectorsPerTrack = 24;
constexpr std::size_t kHeads = 26;
constexpr std::size_t kLargeTotalSectors = 32;  // when the 16-bit figure is 0
constexpr std::size_t kExtendedMark = 38;
constexpr std::size_t kSerialNumber = 39;
constexpr std::size_t kVolumeLabel = 43;
constexpr std::size_t kFileSystemName = 54;
constexpr std::size_t kCode = 62;
constexpr std::size_t kSignature = 510;
}  // namespace bootField

// Where a directory entry keeps its fields.
namespace entryField {
constexpr std::size_t kName = 0;  // 8 + 3 bytes
constexpr std::size_t kNameBytes = 11;
constexpr std::size_t kAttributes = 11;
constexpr std::size_t kCaseFlags = 12;
constexpr std::size_t kLongNameChecksum = 13;  // in a long-name entry
constexpr std::size_t kTime = 22;
constexpr std::size_t kDate = 24;
constexpr std::size_t kFirstCluster = 26;
constexpr std::size_t kSize = 28;
}  // namespace entryField

constexpr std::uint32_t kEntryBytes = 32;
constexpr std::uint32_t kMaxFat12Clusters = 4084;
constexpr std::uint32_t kMaxFat16Clusters = 65524;
constexpr std::uint64_t kMaxFatBytes = 256 * 1024;  // twice what 65524 clusters need
// The FAT's marks in their 16-bit form; a FAT12 entry's are read widened.
constexpr std::uint16_t kEndOfChain = 0xFFFF;
constexpr std::uint16_t kFirstEndMark = 0xFFF8;
constexpr std::uint16_t kFat12Marks = 0xFF0;  // a 12-bit entry from here on is a mark
constexpr std::uint8_t kDeleted = 0xE5;
constexpr std::uint8_t kLongName = 0x0F;
// Later systems' marks for a name part shown in lower case.
constexpr std::uint8_t kLowerCaseFlags = 0x18;

inline std::uint16_t get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
inline void put16(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t value) {
  put16(p, value);
  put16(p + 2, value >> 16);
}

// The checksum of a short name that its long-name entries carry.
inline std::uint8_t shortNameChecksum(const std::uint8_t* name) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < entryField::kNameBytes; ++i) {
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[i]);
  }
  return sum;
}

inline std::string decodeName(const std::uint8_t* raw) {
  // Each part ends where only blanks follow within it.
  auto partEnd = [raw](std::size_t from, std::size_t width) {
    std::size_t end = from + width;
    while (end > from && raw[end - 1] == ' ') {
      --end;
    }
    return end;
  };
  char text[12];
  std::size_t length = partEnd(entryField::kName, 8);
  std::memcpy(text, raw, length);
  if (length > 0 && raw[0] == 0x05) {
    text[0] = static_cast<char>(kDeleted);  // a name starting with E5h is kept as 05h
  }
  std::size_t extensionEnd = partEnd(entryField::kName + 8, 3);
  if (extensionEnd > entryField::kName + 8) {
    text[length++] = '.';
    std::memcpy(text + length, raw + 8, extensionEnd - 8);
    length += extensionEnd - 8;
  }
  return std::string(text, length);
}

// The entry form a name matcher compares of decodeName(raw), mostly without
// building the name: the stored bytes upper-cased, unless a dot or a star
// among them (in . and .., or left by damage) makes the name read otherwise.
inline std::array<char, 11> matchedForm(const std::uint8_t* raw) {
  std::array<char, 11> form;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (raw[i] == '.' || raw[i] == '*') {
      return entryForm(decodeName(raw));
    }
    std::uint8_t c = i == 0 && raw[0] == 0x05 ? kDeleted : raw[i];
    form[i] = static_cast<char>(std::toupper(c));
  }
  return form;
}

// Whether the entry's name, upper-cased, is name: upperCase(decodeName(raw))
// == name without building either.
inline bool namedAs(const std::uint8_t* raw, const std::string& name) {
  // Compared as it is read, so most names differ within a few characters.
  std::size_t length = 0;
  auto next = [&](std::uint8_t c) {
    return length < name.size() && name[length++] == static_cast<char>(std::toupper(c));
  };
  // A part ends where only blanks follow within it.
  auto endsAt = [raw](std::size_t at, std::size_t end) {
    return std::all_of(raw + at, raw + end, [](std::uint8_t c) { return c == ' '; });
  };
  for (std::size_t i = 0; i < 8 && !(raw[i] == ' ' && endsAt(i, 8)); ++i) {
    if (!next(i == 0 && raw[0] == 0x05 ? kDeleted : raw[i])) {
      return false;
    }
  }
  if (!endsAt(8, 11)) {
    if (length >= name.size() || name[length++] != '.') {
      return false;
    }
    for (std::size_t i = 8; i < 11 && !(raw[i] == ' ' && endsAt(i, 11)); ++i) {
      if (!next(raw[i])) {
        return false;
      }
    }
  }
  return length == name.size();
}

inline std::string upperCase(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// A cluster's FAT entry, a 12-bit mark widened to the 16-bit one; the walks
// over the FAT take it inline.
inline std::uint16_t fatEntry(const std::uint8_t* fat, bool fat16, std::uint16_t cluster) {
  if (fat16) {
    return get16(fat + 2u * cluster);
  }
  std::size_t at = cluster + cluster / 2;
  std::uint16_t pair = get16(fat + at);
  auto value = static_cast<std::uint16_t>((cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF);
  return value >= kFat12Marks ? static_cast<std::uint16_t>(value | 0xF000) : value;
}

inline bool isLiveShortEntry(const std::uint8_t* raw) {
  return raw[0] != 0 && raw[0] != kDeleted && raw[entryField::kAttributes] != kLongName;
}

// The bytes no short name DOS wrote holds, by code: the control characters,
// DEL and the printable characters no DOS name holds.
inline constexpr std::array<bool, 256> kNotInNames = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < 0x20; ++c) {
    table[c] = true;
  }
  table[0x7F] = true;
  for (char c : std::string_view("\"*+,./:;<=>?[\\]|")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();

// A short name as DOS wrote one: no blank first character, none of the bytes
// above (but 05h first, which stands for E5h).
inline bool isSoundShortName(const std::uint8_t* raw) {
  if (raw[0] == ' ' || (kNotInNames[raw[0]] && raw[0] != 0x05)) {
    return false;
  }
  bool bad = false;
  for (std::size_t i = 1; i < entryField::kNameBytes; ++i) {
    bad |= kNotInNames[raw[i]];
  }
  return !bad;
}

// The entry's fields, named when asked: the calls on an open file need no name.
inline FatEntry decodeEntry(const std::uint8_t* raw, std::uint64_t offset, bool named = true) {
  FatEntry decoded;
  if (named) {
    decoded.name = decodeName(raw);
  }
  std::copy(raw, raw + decoded.storedName.size(), decoded.storedName.begin());
  decoded.attributes = raw[entryField::kAttributes];
  decoded.time = get16(raw + entryField::kTime);
  decoded.date = get16(raw + entryField::kDate);
  decoded.firstCluster = get16(raw + entryField::kFirstCluster);
  decoded.size = get32(raw + entryField::kSize);
  decoded.offset = offset;
  return decoded;
}

inline void encodeEntry(std::uint8_t* raw, const std::array<char, 11>& name,
                        std::uint8_t attributes, std::uint16_t firstCluster, std::uint32_t size,
                        DosTimestamp stamp) {
  std::memset(raw, 0, kEntryBytes);
  std::memcpy(raw + entryField::kName, name.data(), name.size());
  raw[entryField::kAttributes] = attributes;
  put16(raw + entryField::kTime, stamp.time);
  put16(raw + entryField::kDate, stamp.date);
  put16(raw + entryField::kFirstCluster, firstCluster);
  put32(raw + entryField::kSize, size);
}

// The name as stored: a first byte that reads as the deleted mark is kept as 0x05.
inline std::array<char, 11> fatNameForm(const std::string& name) {
  std::array<char, 11> form = entryForm(name);
  if (static_cast<std::uint8_t>(form[0]) == kDeleted) {
    form[0] = 0x05;
  }
  return form;
}

}  // namespace kv::fat

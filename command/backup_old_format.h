// The backup sets of DOS 2.0 to 3.2, which RESTORE still reads. Each file
// (or its part on this diskette) is a file of its own in the set's
// directory, under its own name; a second file of the same name on one
// diskette gets the extension .@01, a third .@02, and so on. The file's
// time stamp and attributes are its directory entry's. Its bytes are a
// 128-byte header, then the saved data:
//   00h  byte      FFh on a file's last (or only) part, else 00h
//   01h  byte      the diskette's number
//   05h  78 bytes  the file's full path without drive (\WORK\LETTER.TXT,
//                  the leading backslash may be missing), zero-filled
//   53h  byte      the length of that path plus one
// Each diskette also holds BACKUPID.@@@, 128 bytes:
//   00h  byte      FFh on the last diskette of the set, else 00h
//   01h  word      the diskette's number
//   03h  word      the year of the backup
//   05h  byte      its day
//   06h  byte      its month
// Numbers are little-endian.
#pragma once

#include <string>
#include <vector>

namespace backup_old_format {

constexpr int kHeaderSize = 128;
constexpr char kSetIdName[] = "BACKUPID.@@@";

struct SetId {
  int diskette = 0;
  bool last = false;
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
};
// False when the bytes are no BACKUPID.@@@.
bool ParseSetId(const std::vector<unsigned char>& bytes, SetId& id);

struct Header {
  bool last_part = true;
  int diskette = 0;
  std::string directory;  // WORK\LETTERS; empty for the root
  std::string name;
};
// The header at the start of a saved file (kHeaderSize bytes); false when it
// is none, or when its path would lead out of the target.
bool ParseHeader(const unsigned char* bytes, Header& header);

}  // namespace backup_old_format

// The backup set BACKUP writes and RESTORE reads, one pair of files on each
// diskette: BACKUP.nnn holds the saved bytes one file part after another, and
// CONTROL.nnn tells what they are. CONTROL.nnn is a header followed by
// directory blocks, each followed by the file blocks of its directory.
// Numbers are little-endian.
//
// Header, 139 bytes:
//   00h  byte      8Bh, the header's length
//   01h  8 bytes   "BACKUP  "
//   09h  byte      the diskette's number, the nnn of the file names
//   0Ah  128 bytes zero
//   8Ah  byte      FFh on the last diskette of the set, else 00h
// Directory block, 70 bytes:
//   00h  byte      46h
//   01h  63 bytes  the directory's path without drive or leading backslash,
//                  zero-filled (all zero for the root)
//   40h  word      how many file blocks follow
//   42h  dword     offset in CONTROL.nnn of the next directory block, or
//                  FFFFFFFFh for the last
// File block, 34 bytes:
//   00h  byte      22h
//   01h  12 bytes  NAME.EXT, zero-filled
//   0Dh  byte      03h for a file's last (or only) part, 02h for a part that
//                  goes on on the next diskette
//   0Eh  dword     the whole file's size
//   12h  word      the part's number, 1 for the first
//   14h  dword     offset of the part's bytes in BACKUP.nnn
//   18h  dword     the part's length
//   1Ch  byte      the file's attributes
//   1Dh  byte      zero
//   1Eh  word      the file's time, DOS's packed form
//   20h  word      the file's date, DOS's packed form
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace backup_format {

constexpr int kHeaderSize = 0x8B;
constexpr int kDirectorySize = 0x46;
constexpr int kFileSize = 0x22;
constexpr int kMaxPath = 63;
constexpr int kMaxName = 12;
constexpr int kMaxDiskette = 255;
constexpr unsigned char kLastPart = 0x03;
constexpr unsigned char kMorePart = 0x02;

struct FilePart {
  std::string directory;  // WORK\LETTERS; empty for the root
  std::string name;       // NAME.EXT
  std::string data_file;  // a set of DOS 2.0-3.2: the diskette's file holding the part
  bool last_part = true;
  std::uint32_t file_size = 0;
  unsigned part = 1;
  std::uint32_t offset = 0;  // in BACKUP.nnn
  std::uint32_t length = 0;
  unsigned attributes = 0;
  unsigned time = 0;
  unsigned date = 0;
};

// A CONTROL.nnn being written: file parts are added in the order their bytes
// go into BACKUP.nnn; a new directory block starts whenever the directory changes.
class ControlWriter {
 public:
  explicit ControlWriter(int diskette);
  // Takes up a CONTROL.nnn read back, to add to it (BACKUP /A).
  static bool Resume(const std::vector<unsigned char>& bytes, ControlWriter& writer);

  // The bytes CONTROL.nnn takes once the part is added.
  std::size_t SizeWith(const FilePart& part) const;
  void Add(const FilePart& part);
  void SetLast(bool last);
  int diskette() const { return bytes_[9]; }
  const std::vector<unsigned char>& bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
  long last_directory_ = -1;  // offset of the last directory block, -1 before the first
  std::string directory_;     // the path of that block
};

struct Control {
  int diskette = 0;
  bool last = false;
  bool old_set = false;         // of DOS 2.0-3.2: a whole file's size is its parts'
  std::vector<FilePart> parts;  // in the order of the file
};

// Reads a CONTROL.nnn; false when the bytes are no control file of this form,
// or when a path in it would lead out of its directory.
bool ParseControl(const std::vector<unsigned char>& bytes, Control& control);

// Whether a directory path (WORK\LETTERS) or a name from a set stays inside
// its directory: no drive, no "." or "..", no empty part.
bool SafeDirectory(const std::string& directory);
bool SafeName(const std::string& name);

}  // namespace backup_format

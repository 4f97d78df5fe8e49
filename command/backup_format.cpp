/*
 * Builds CONTROL.nnn in memory and decodes it again, with no disk access. ControlWriter keeps the
 * whole image in one byte vector: Add appends blocks at its end and patches the directory block
 * they belong to, and SetLast changes a header byte in place. ParseControl walks the same layout,
 * stepping by the size in each block's first byte, and goes by the order of the blocks, not by the
 * stored counts and links. Resume passes its input through ParseControl first, so its own scan
 * needs no checks.
 */
#include "command/backup_format.h"

#include <cstring>

#include "command/backup_media.h"

namespace backup_format {

namespace {

constexpr char kSignature[] = "BACKUP  ";
constexpr int kSignatureOffset = 1;
constexpr int kDisketteOffset = 9;
constexpr int kLastOffset = 0x8A;
constexpr unsigned char kLastDiskette = 0xFF;
constexpr std::uint32_t kNoNextDirectory = 0xFFFFFFFF;

constexpr int kCountOffset = 0x40;
constexpr int kNextOffset = 0x42;

constexpr int kFlagsOffset = 0x0D;
constexpr int kFileSizeOffset = 0x0E;
constexpr int kPartOffset = 0x12;
constexpr int kDataOffset = 0x14;
constexpr int kLengthOffset = 0x18;
constexpr int kAttributeOffset = 0x1C;
constexpr int kTimeOffset = 0x1E;
constexpr int kDateOffset = 0x20;

void PutWord(unsigned char* at, unsigned value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}

void PutDword(unsigned char* at, std::uint32_t value) {
  PutWord(at, value & 0xFFFF);
  PutWord(at + 2, value >> 16);
}

unsigned Word(const unsigned char* at) { return at[0] | (at[1] << 8); }

std::uint32_t Dword(const unsigned char* at) {
  return Word(at) | (static_cast<std::uint32_t>(Word(at + 2)) << 16);
}

// A zero-filled text field; a full field has no terminating zero.
std::string Text(const unsigned char* at, int width) {
  std::string text;
  for (int i = 0; i < width && at[i] != 0; i++) {
    text += static_cast<char>(at[i]);
  }
  return text;
}

}  // namespace

bool SafeName(const std::string& part) {
  return !part.empty() && part != "." && part != ".." &&
         part.find_first_of(":/\\") == std::string::npos;
}

bool SafeDirectory(const std::string& directory) {
  if (directory.empty()) {
    return true;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t end = directory.find('\\', start);
    // For WORK\LETTERS the first turn tests WORK and the second LETTERS, where end is npos and the
    // huge count is clipped to the rest of the string. A leading, doubled or trailing backslash
    // gives an empty part and so a refusal.
    if (!SafeName(directory.substr(start, end - start))) {
      return false;
    }
    if (end == std::string::npos) {
      return true;
    }
    start = end + 1;
  }
}

// The image starts as a zeroed header, so the last-diskette byte is off until SetLast turns it on.
ControlWriter::ControlWriter(int diskette) : bytes_(kHeaderSize, 0) {
  bytes_[0] = kHeaderSize;
  std::memcpy(&bytes_[kSignatureOffset], kSignature, 8);
  bytes_[kDisketteOffset] = static_cast<unsigned char>(diskette);
}

bool ControlWriter::Resume(const std::vector<unsigned char>& bytes, ControlWriter& writer) {
  Control control;
  if (!ParseControl(bytes, control)) {
    return false;
  }
  writer.bytes_ = bytes;
  writer.last_directory_ = -1;
  // ParseControl has accepted these bytes, so each step is 70 or 34 and the scan lands on block
  // starts. The last directory block found becomes the one Add extends.
  for (std::size_t at = kHeaderSize; at < bytes.size(); at += bytes[at]) {
    if (bytes[at] == kDirectorySize) {
      writer.last_directory_ = static_cast<long>(at);
      writer.directory_ = Text(&bytes[at + 1], kMaxPath);
    }
  }
  return true;
}

// Repeats the test Add makes; the two must stay alike or the predicted size is wrong. A first part
// gives 139 + 70 + 34 = 243 bytes, another in the same directory 277.
std::size_t ControlWriter::SizeWith(const FilePart& part) const {
  int new_directory = last_directory_ < 0 || !backup_media::SameText(directory_, part.directory);
  return bytes_.size() + (new_directory ? kDirectorySize : 0) + kFileSize;
}

void ControlWriter::Add(const FilePart& part) {
  if (last_directory_ < 0 || !backup_media::SameText(directory_, part.directory)) {
    std::size_t at = bytes_.size();
    // The previous directory block was written as the last one; now its link is pointed at the new
    // block. With one file in the first directory, the block at 139 gets the offset 243.
    if (last_directory_ >= 0) {
      PutDword(&bytes_[static_cast<std::size_t>(last_directory_) + kNextOffset],
               static_cast<std::uint32_t>(at));
    }
    bytes_.resize(at + kDirectorySize, 0);
    unsigned char* block = &bytes_[at];
    block[0] = kDirectorySize;
    std::memcpy(block + 1, part.directory.data(),
                part.directory.size() < kMaxPath ? part.directory.size() : kMaxPath);
    PutDword(block + kNextOffset, kNoNextDirectory);
    last_directory_ = static_cast<long>(at);
    directory_ = part.directory;
  }
  // Pointers into bytes_ are taken anew after a resize, which may move the buffer; this one is
  // finished with before the next resize.
  unsigned char* directory = &bytes_[static_cast<std::size_t>(last_directory_)];
  PutWord(directory + kCountOffset, Word(directory + kCountOffset) + 1);

  std::size_t at = bytes_.size();
  bytes_.resize(at + kFileSize, 0);
  unsigned char* block = &bytes_[at];
  block[0] = kFileSize;
  std::memcpy(block + 1, part.name.data(),
              part.name.size() < kMaxName ? part.name.size() : kMaxName);
  block[kFlagsOffset] = part.last_part ? kLastPart : kMorePart;
  PutDword(block + kFileSizeOffset, part.file_size);
  PutWord(block + kPartOffset, part.part);
  PutDword(block + kDataOffset, part.offset);
  PutDword(block + kLengthOffset, part.length);
  block[kAttributeOffset] = static_cast<unsigned char>(part.attributes);
  PutWord(block + kTimeOffset, part.time);
  PutWord(block + kDateOffset, part.date);
}

void ControlWriter::SetLast(bool last) { bytes_[kLastOffset] = last ? kLastDiskette : 0; }

bool ParseControl(const std::vector<unsigned char>& bytes, Control& control) {
  if (bytes.size() < kHeaderSize || bytes[0] != kHeaderSize ||
      std::memcmp(&bytes[kSignatureOffset], kSignature, 8) != 0) {
    return false;
  }
  // From here on a failure leaves control partly filled, so its contents count only when the
  // result is true.
  control = Control{};
  control.diskette = bytes[kDisketteOffset];
  control.last = bytes[kLastOffset] == kLastDiskette;
  std::string directory;
  int in_directory = 0;
  std::size_t at = kHeaderSize;
  while (at < bytes.size()) {
    unsigned size = bytes[at];
    // Limiting the size to the two block lengths also keeps a zero from stalling the loop, and the
    // end test keeps the fixed offsets below inside the buffer.
    if ((size != kDirectorySize && size != kFileSize) || at + size > bytes.size()) {
      return false;
    }
    const unsigned char* block = &bytes[at];
    if (size == kDirectorySize) {
      directory = Text(block + 1, kMaxPath);
      in_directory = 1;
      if (!SafeDirectory(directory)) {
        return false;
      }
    } else {
      // A flag is needed because the root's path is empty too, so an empty directory can't tell
      // that no directory block has come yet.
      if (!in_directory) {
        return false;
      }
      FilePart part;
      part.directory = directory;
      part.name = Text(block + 1, kMaxName);
      // Bit 0 separates the two marks: 03h & 1 is 1 for a last part, 02h & 1 is 0.
      part.last_part = (block[kFlagsOffset] & 0x01) != 0;
      part.file_size = Dword(block + kFileSizeOffset);
      part.part = Word(block + kPartOffset);
      part.offset = Dword(block + kDataOffset);
      part.length = Dword(block + kLengthOffset);
      part.attributes = block[kAttributeOffset];
      part.time = Word(block + kTimeOffset);
      part.date = Word(block + kDateOffset);
      if (!SafeName(part.name)) {
        return false;
      }
      control.parts.push_back(part);
    }
    at += size;
  }
  return true;
}

}  // namespace backup_format

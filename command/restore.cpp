// RESTORE source-drive: target-path [/S] [/P] [/B:date] [/A:date] [/E:time] [/L:time] [/M] [/N]
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command/backup_format.h"
#include "command/backup_media.h"
#include "command/backup_old_format.h"
#include "command/interpreter.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

using backup_format::Control;
using backup_format::FilePart;
using namespace backup_media;

// A later time stamp than the saved one: the file changed after the backup.
int Newer(unsigned date, unsigned time, const FilePart& saved) {
  return (date << 16 | time) > (saved.date << 16 | saved.time);
}

// BACKUP.nnn read at the offsets its CONTROL file names. The parts come in
// the order of their bytes, so reading on from where the last part ended
// seldom needs to go back to the start. The parts of small files are small:
// the file is read ahead in large pieces.
class DataReader {
 public:
  ~DataReader() { Close(); }
  DataReader() = default;
  DataReader(const DataReader&) = delete;
  DataReader& operator=(const DataReader&) = delete;

  int Open(const std::string& path) {
    Close();
    path_ = path;
    position_ = 0;
    next_ = 0;
    end_ = 0;
    if (dos::_dos_open(path.c_str(), dos::O_RDONLY, &handle_) != 0) {
      handle_ = -1;
      return 0;
    }
    return 1;
  }
  void Close() {
    if (handle_ >= 0) {
      dos::_dos_close(handle_);
      handle_ = -1;
    }
  }
  int MoveTo(std::uint32_t offset) {
    if (offset < position_ && !Open(path_)) {
      return 0;
    }
    const unsigned char* skipped = nullptr;
    unsigned count = 0;
    while (position_ < offset) {
      if (!Next(offset - position_, skipped, count)) {
        return 0;
      }
    }
    return 1;
  }
  // The next bytes, up to wanted (at least one): 0 at the file's end or
  // when it cannot be read there.
  int Next(std::uint32_t wanted, const unsigned char*& bytes, unsigned& count) {
    if (next_ == end_ && !ReadAhead()) {
      return 0;
    }
    count = end_ - next_ < wanted ? end_ - next_ : static_cast<unsigned>(wanted);
    bytes = ahead_.get() + next_;
    next_ += count;
    position_ += count;
    return 1;
  }

 private:
  // Bytes before a place that cannot be read still serve the parts before it.
  int ReadAhead() {
    if (!ahead_) {
      ahead_ = std::make_unique<unsigned char[]>(kAheadBytes);
    }
    unsigned got = 0;
    dos::_dos_read(handle_, ahead_.get(), kAheadBytes, &got);
    next_ = 0;
    end_ = got;
    return got > 0;
  }

  // Less than the 64 KB one DOS call moves.
  static constexpr unsigned kAheadBytes = 60 * 1024;
  std::string path_;
  int handle_ = -1;
  std::uint32_t position_ = 0;
  std::unique_ptr<unsigned char[]> ahead_;
  unsigned next_ = 0;  // ahead_[next_, end_) not handed out yet
  unsigned end_ = 0;
};

struct SetDate {
  unsigned month = 0;
  unsigned day = 0;
  unsigned year = 0;
};

// The file being restored, whose later parts are on the diskettes to come.
struct Restoring {
  int active = 0;
  int skipped = 0;  // refused at /P: its later parts are passed over
  FilePart first;
  unsigned next_part = 0;
  std::string path;
  int handle = -1;
  std::uint32_t written = 0;
};

// The files RESTORE takes, beyond its path.
struct Switches {
  int subdirectories = 0;       // /S
  int prompt = 0;               // /P: asks before a read-only or changed file is replaced
  int modified_or_missing = 0;  // /M: only files changed or removed since the backup
  int missing = 0;              // /N: only files no longer on the target
  int before = 0;               // /B: saved on or before the date
  unsigned before_date = 0;
  int after = 0;  // /A: on or after the date
  unsigned after_date = 0;
  int earlier = 0;  // /E: at or before the time of day
  unsigned earlier_time = 0;
  int later = 0;  // /L: at or after the time of day
  unsigned later_time = 0;
};

class RestoreRun {
 public:
  RestoreRun(int source, const PathParts& target, const Switches& switches)
      : source_(source),
        target_(target),
        switches_(switches),
        diskette_drive_(IsDisketteDrive(source)),
        root_(SetDirectory(source)) {}
  ~RestoreRun() { DropUnfinished(); }
  RestoreRun(const RestoreRun&) = delete;
  RestoreRun& operator=(const RestoreRun&) = delete;

  int Run() {
    int expected = 1;
    for (;;) {
      Control control;
      int status = TakeDiskette(expected, control);
      if (status != kDone) {
        return status;
      }
      status = RestoreDiskette(control);
      if (status != kDone) {
        return status;
      }
      if (control.last || !diskette_drive_) {
        break;
      }
      expected++;
    }
    if (current_.active) {
      DropUnfinished();
      return Fail("\n*** Last part of a file not found; the file was not restored ***");
    }
    if (!restored_any_) {
      dos::printf("\nWarning! No files were found to restore\n");
      return kNoFiles;
    }
    return kDone;
  }

 private:
  char SourceLetter() const { return static_cast<char>('A' + source_ - 1); }

  // Asks for diskette number expected until that diskette of this set is in.
  int TakeDiskette(int expected, Control& control) {
    for (;;) {
      if (diskette_drive_) {
        dos::printf("\nInsert backup diskette %02d in drive %c:\n", expected, SourceLetter());
        if (!StrikeAnyKey()) {
          return kEndedByUser;
        }
      }
      if (int status = DriveReady(source_); status != kDone) {
        return status;
      }
      SetDate date;
      if (!ReadControl(control, date) && !ReadOldSet(control, date)) {
        dos::printf("\nSource does not contain backup files\n");
        if (expected == 1 || !diskette_drive_) {
          return kNoFiles;
        }
        continue;
      }
      if (control.diskette != expected) {
        dos::printf("\nWarning! Diskette is out of sequence\n");
      } else if (!Continues(control)) {
        dos::printf("\nWarning! Diskette is not part of this backup set\n");
      } else {
        if (expected == 1) {
          dos::printf("\n*** Files were backed up %02u-%02u-%04u ***\n", date.month, date.day,
                      date.year);
        }
        return kDone;
      }
      if (!diskette_drive_) {
        return kError;
      }
    }
  }

  std::string SetPath(const char* name) const {
    return std::string(1, SourceLetter()) + ":" + root_ + name;
  }

  int ReadControl(Control& control, SetDate& date) {
    dos::find_t found{};
    std::string pattern = std::string(1, SourceLetter()) + ":" + root_ + "CONTROL.*";
    if (dos::_dos_findfirst(pattern.c_str(), kFileAttributes, &found) != 0) {
      return 0;
    }
    std::vector<unsigned char> bytes;
    std::string path = std::string(1, SourceLetter()) + ":" + root_ + found.name;
    if (!ReadWholeFile(path.c_str(), bytes) || !backup_format::ParseControl(bytes, control)) {
      return 0;
    }
    date.month = (found.wr_date >> 5) & 0x0F;
    date.day = found.wr_date & 0x1F;
    date.year = 1980 + (found.wr_date >> 9);
    return data_.Open(SetFileName(source_, root_, "BACKUP", control.diskette));
  }

  // A set of DOS 2.0-3.2: BACKUPID.@@@ and a file for each part. The part
  // that goes on with the file the last diskette ended in comes first, one
  // that goes on on the next diskette last.
  int ReadOldSet(Control& control, SetDate& date) {
    std::vector<unsigned char> bytes;
    backup_old_format::SetId id;
    if (!ReadWholeFile(SetPath(backup_old_format::kSetIdName).c_str(), bytes) ||
        !backup_old_format::ParseSetId(bytes, id)) {
      return 0;
    }
    control = Control{};
    control.old_set = true;
    control.diskette = id.diskette;
    control.last = id.last;
    date.month = id.month;
    date.day = id.day;
    date.year = id.year;
    std::vector<FilePart> going_on;
    dos::find_t found{};
    std::string pattern = SetPath("*.*");
    for (unsigned more = dos::_dos_findfirst(pattern.c_str(), kFileAttributes, &found); more == 0;
         more = dos::_dos_findnext(&found)) {
      if ((found.attrib & (dos::_A_SUBDIR | dos::_A_VOLID)) != 0 ||
          SameText(found.name, backup_old_format::kSetIdName)) {
        continue;
      }
      FilePart part;
      backup_old_format::Header header;
      part.data_file = SetPath(found.name);
      if (found.size < backup_old_format::kHeaderSize || !ReadOldHeader(part.data_file, header) ||
          header.diskette != id.diskette) {
        return 0;
      }
      part.directory = header.directory;
      part.name = header.name;
      part.last_part = header.last_part;
      part.offset = backup_old_format::kHeaderSize;
      part.length = found.size - backup_old_format::kHeaderSize;
      part.attributes = static_cast<unsigned char>(found.attrib);
      part.time = found.wr_time;
      part.date = found.wr_date;
      if (previous_ended_inside_ && SameText(part.directory, previous_.directory) &&
          SameText(part.name, previous_.name)) {
        part.part = previous_.part + 1;
        control.parts.insert(control.parts.begin(), part);
      } else if (!part.last_part) {
        going_on.push_back(part);
      } else {
        control.parts.push_back(part);
      }
    }
    control.parts.insert(control.parts.end(), going_on.begin(), going_on.end());
    return 1;
  }

  static int ReadOldHeader(const std::string& path, backup_old_format::Header& header) {
    int handle = -1;
    if (dos::_dos_open(path.c_str(), dos::O_RDONLY, &handle) != 0) {
      return 0;
    }
    unsigned char bytes[backup_old_format::kHeaderSize];
    unsigned got = 0;
    int read = dos::_dos_read(handle, bytes, sizeof bytes, &got) == 0 && got == sizeof bytes;
    dos::_dos_close(handle);
    return read && backup_old_format::ParseHeader(bytes, header);
  }

  // A diskette that follows one ending inside a file starts with that
  // file's next part; any other is from a different set.
  int Continues(const Control& control) const {
    if (!previous_ended_inside_) {
      return 1;
    }
    if (control.parts.empty()) {
      return 0;
    }
    const FilePart& first = control.parts.front();
    return SameText(first.directory, previous_.directory) && SameText(first.name, previous_.name) &&
           first.file_size == previous_.file_size && first.part == previous_.part + 1;
  }

  int Wanted(const FilePart& part) const {
    int in_place =
        SameText(part.directory, target_.directory) ||
        (switches_.subdirectories &&
         (target_.directory.empty() ||
          (part.directory.size() > target_.directory.size() &&
           part.directory[target_.directory.size()] == '\\' &&
           SameText(part.directory.substr(0, target_.directory.size()), target_.directory))));
    return in_place && MatchName(target_.pattern.c_str(), part.name.c_str()) &&
           (!switches_.before || part.date <= switches_.before_date) &&
           (!switches_.after || part.date >= switches_.after_date) &&
           (!switches_.earlier || part.time <= switches_.earlier_time) &&
           (!switches_.later || part.time >= switches_.later_time);
  }

  // /M and /N look at the file on the target: /N takes only one that is
  // gone, /M also one whose archive bit says it changed after the backup.
  int TargetWanted(const std::string& path) const {
    if (!switches_.missing && !switches_.modified_or_missing) {
      return 1;
    }
    dos::find_t found{};
    if (dos::_dos_findfirst(path.c_str(), kFileAttributes, &found) != 0) {
      return 1;
    }
    return !switches_.missing && (found.attrib & dos::_A_ARCH) != 0;
  }

  int RestoreDiskette(const Control& control) {
    sizes_known_ = !control.old_set;
    dos::printf("\n*** Restoring files from drive %c: ***\nDiskette: %02d\n", SourceLetter(),
                control.diskette);
    for (const FilePart& part : control.parts) {
      if (Stopped()) {
        return kEndedByUser;  // a file begun goes with the run
      }
      int status = kDone;
      if (current_.active && SameText(part.directory, current_.first.directory) &&
          SameText(part.name, current_.first.name) && part.part == current_.next_part) {
        status = Continue(part);
      } else {
        // A file the set broke off inside keeps none of its parts.
        DropUnfinished();
        if (part.part == 1 && Wanted(part)) {
          status = Begin(part);
        }
      }
      if (status != kDone) {
        return status;
      }
    }
    previous_ended_inside_ = !control.parts.empty() && !control.parts.back().last_part;
    if (previous_ended_inside_) {
      previous_ = control.parts.back();
    }
    data_.Close();
    return kDone;
  }

  // With /P, asks before a read-only file or one changed since the backup
  // is replaced; 'Y' to go on, 'N' to leave it, 0 for Ctrl-C. attributes:
  // those of the file in its place, 0 when there is none.
  int MayReplace(const std::string& path, const FilePart& part, unsigned& attributes) {
    dos::find_t found{};
    attributes = 0;
    if (dos::_dos_findfirst(path.c_str(), kFileAttributes | dos::_A_SUBDIR, &found) != 0) {
      return 'Y';
    }
    attributes = found.attrib & kFileAttributes;
    if ((found.attrib & dos::_A_SUBDIR) != 0) {
      dos::printf("\n*** %s is a directory; the file was not restored ***\n",
                  ShownName(part.directory, part.name).c_str());
      return 'N';
    }
    if (!switches_.prompt) {
      return 'Y';
    }
    const char* reason = nullptr;
    if ((found.attrib & dos::_A_RDONLY) != 0) {
      reason = "is a read-only file";
    } else if (Newer(found.wr_date, found.wr_time, part)) {
      reason = "was changed after it was backed up";
    }
    if (reason == nullptr) {
      return 'Y';
    }
    dos::printf("\nWarning! File %s\n%s\nReplace the file (Y/N)?",
                ShownName(part.directory, part.name).c_str(), reason);
    return AskLetter("", "YN");
  }

  int Begin(const FilePart& part) {
    current_ = Restoring{};
    current_.active = 1;
    current_.first = part;
    current_.next_part = part.part + 1;
    current_.path = FullName(target_.drive, part.directory, part.name);
    if (!TargetWanted(current_.path)) {
      current_.skipped = 1;
      return Finish(part);
    }
    unsigned attributes = 0;
    int answer = MayReplace(current_.path, part, attributes);
    if (answer == 0) {
      current_ = Restoring{};
      return kEndedByUser;
    }
    restored_any_ = 1;
    if (answer == 'N') {
      current_.skipped = 1;
      return Finish(part);
    }
    dos::printf("%s\n", ShownName(part.directory, part.name).c_str());
    if (!part.directory.empty()) {
      MakeDirectories(FullName(target_.drive, "", part.directory).c_str());
    }
    if (attributes != 0) {
      dos::_dos_setfileattr(current_.path.c_str(), dos::_A_NORMAL);
    }
    if (dos::_dos_creat(current_.path.c_str(), dos::_A_NORMAL, &current_.handle) != 0) {
      current_ = Restoring{};
      dos::printf("*** Unable to create %s ***\n", ShownName(part.directory, part.name).c_str());
      return kError;
    }
    return CopyPart(part);
  }

  int Continue(const FilePart& part) {
    current_.next_part = part.part + 1;
    if (!current_.skipped) {
      dos::printf("%s\n", ShownName(part.directory, part.name).c_str());
      return CopyPart(part);
    }
    return Finish(part);
  }

  int CopyPart(const FilePart& part) {
    if ((!part.data_file.empty() && !data_.Open(part.data_file)) || !data_.MoveTo(part.offset)) {
      DropUnfinished();
      return Fail("*** Unable to read the backup file ***");
    }
    std::uint32_t left = part.length;
    while (left > 0) {
      const unsigned char* bytes = nullptr;
      unsigned count = 0;
      if (!data_.Next(left, bytes, count)) {
        DropUnfinished();
        return Fail("*** Unable to read the backup file ***");
      }
      unsigned put = 0;
      if (dos::_dos_write(current_.handle, bytes, count, &put) != 0 || put != count) {
        DropUnfinished();
        return Fail("\nInsufficient disk space");
      }
      left -= count;
      current_.written += count;
    }
    return Finish(part);
  }

  // After a file's last part: its time stamp and attributes as saved.
  int Finish(const FilePart& part) {
    if (!part.last_part) {
      return kDone;
    }
    if (current_.skipped) {
      current_ = Restoring{};
      return kDone;
    }
    if (sizes_known_ && current_.written != part.file_size) {
      DropUnfinished();
      return Fail("*** File size differs from the backup; the file was not restored ***");
    }
    dos::_dos_setftime(current_.handle, part.date, part.time);
    int closed = dos::_dos_close(current_.handle) == 0;
    current_.handle = -1;
    if (!closed) {
      DropUnfinished();
      return Fail("\nInsufficient disk space");
    }
    dos::_dos_setfileattr(current_.path.c_str(), part.attributes & kFileAttributes);
    current_ = Restoring{};
    return kDone;
  }

  // A file not restored whole is not left behind in part.
  void DropUnfinished() {
    if (current_.handle >= 0) {
      dos::_dos_close(current_.handle);
      dos::remove(current_.path.c_str());
    }
    current_ = Restoring{};
  }

  int source_;
  PathParts target_;
  Switches switches_;
  int diskette_drive_;
  const char* root_;
  DataReader data_;
  Restoring current_;
  int previous_ended_inside_ = 0;
  int sizes_known_ = 1;  // an old set gives no whole size to check the parts against
  FilePart previous_;
  int restored_any_ = 0;
};

}  // namespace

int CmdRestore(const char* args) {
  std::vector<std::string> words = SplitWords(args);
  std::vector<std::string> names;
  Switches switches;
  std::string value;
  for (const std::string& word : words) {
    if (word[0] != '/') {
      names.push_back(word);
    } else if (SameText(word, "/S")) {
      switches.subdirectories = 1;
    } else if (SameText(word, "/P")) {
      switches.prompt = 1;
    } else if (SameText(word, "/M")) {
      switches.modified_or_missing = 1;
    } else if (SameText(word, "/N")) {
      switches.missing = 1;
    } else if (SwitchValue(word, 'B', value) && ParseDate(value, switches.before_date)) {
      switches.before = 1;
    } else if (SwitchValue(word, 'A', value) && ParseDate(value, switches.after_date)) {
      switches.after = 1;
    } else if (SwitchValue(word, 'E', value) && ParseTime(value, switches.earlier_time)) {
      switches.earlier = 1;
    } else if (SwitchValue(word, 'L', value) && ParseTime(value, switches.later_time)) {
      switches.later = 1;
    } else {
      return Fail(messages::kInvalidParameter);
    }
  }
  if (names.size() != 2) {
    return Fail(messages::kParameterCount);
  }
  int source = SetDrive(names[0]);
  if (source == 0) {
    return Fail(messages::kInvalidParameter);
  }
  if (!DriveExists(source)) {
    return Fail(messages::kInvalidDrive);
  }
  PathParts target;
  if (!SplitPath(names[1], target)) {
    return Fail(messages::kInvalidDrive);
  }
  if (source == target.drive) {
    return Fail(messages::kSameDrives);
  }
  RestoreRun run(source, target, switches);
  return run.Run();
}

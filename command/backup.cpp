// BACKUP source target-drive: [/S] [/M] [/A] [/D:date] [/T:time] [/F] [/L[:file]]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command/backup_format.h"
#include "command/backup_media.h"
#include "command/diskette_format.h"
#include "command/interpreter.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

using backup_format::ControlWriter;
using backup_format::FilePart;
using namespace backup_media;

// What CopyPart gives for a source it cannot read.
constexpr int kUnreadable = -1;
// Small parts held for one write of the BACKUP file: less than the 64 KB one
// DOS call moves.
constexpr std::uint32_t kHeldBytes = 60 * 1024;

struct SourceFile {
  std::string directory;
  std::string name;
  unsigned attributes = 0;
  unsigned time = 0;
  unsigned date = 0;
};

struct Switches {
  int subdirectories = 0;
  int modified_only = 0;
  int add = 0;
  int since_date = 0;  // /D: changed on or after date (at or after time on it, with /T)
  unsigned date = 0;
  int since_time = 0;  // /T
  unsigned time = 0;
  int format = 0;        // /F: a diskette never formatted is formatted first
  int log = 0;           // /L
  std::string log_path;  // its file; empty: BACKUP.LOG in the source drive's root
  std::string skipped;   // the log's full path, which is not backed up while written
};

// Changed on or after what /D and /T name.
int ChangedSince(const Switches& switches, unsigned date, unsigned time) {
  if (switches.since_date && switches.since_time) {
    return date > switches.date || (date == switches.date && time >= switches.time);
  }
  if (switches.since_date) {
    return date >= switches.date;
  }
  return !switches.since_time || time >= switches.time;
}

std::uint32_t ClustersFor(std::uint64_t bytes, std::uint32_t cluster) {
  return static_cast<std::uint32_t>((bytes + cluster - 1) / cluster);
}

// Files of the directory first, then, with /S, each sub-directory in turn.
void Collect(int drive, const std::string& directory, const std::string& pattern,
             const Switches& switches, std::vector<SourceFile>& files) {
  dos::find_t found{};
  std::string path = FullName(drive, directory, pattern);
  for (unsigned result = dos::_dos_findfirst(path.c_str(), kFileAttributes, &found); result == 0;
       result = dos::_dos_findnext(&found)) {
    if ((found.attrib & (dos::_A_SUBDIR | dos::_A_VOLID)) != 0 ||
        (switches.modified_only && (found.attrib & dos::_A_ARCH) == 0) ||
        !ChangedSince(switches, found.wr_date, found.wr_time) ||
        (switches.log && SameText(FullName(drive, directory, found.name), switches.skipped))) {
      continue;
    }
    SourceFile file;
    file.directory = directory;
    file.name = found.name;
    file.attributes = static_cast<unsigned char>(found.attrib);
    file.time = found.wr_time;
    file.date = found.wr_date;
    files.push_back(file);
  }
  if (!switches.subdirectories) {
    return;
  }
  std::vector<std::string> subdirectories;
  path = FullName(drive, directory, "*.*");
  for (unsigned result = dos::_dos_findfirst(
           path.c_str(), dos::_A_SUBDIR | dos::_A_HIDDEN | dos::_A_SYSTEM, &found);
       result == 0; result = dos::_dos_findnext(&found)) {
    std::string name = found.name;
    if ((found.attrib & dos::_A_SUBDIR) != 0 && name != "." && name != "..") {
      subdirectories.push_back(name);
    }
  }
  for (const std::string& name : subdirectories) {
    std::string below = directory.empty() ? name : directory + "\\" + name;
    if (below.size() <= static_cast<std::size_t>(backup_format::kMaxPath)) {
      Collect(drive, below, pattern, switches, files);
    }
  }
}

// One run of BACKUP: the files found, spread over the diskettes in turn.
class BackupRun {
 public:
  BackupRun(int source, int target, const Switches& switches, std::vector<SourceFile> files,
            int log)
      : log_(log),
        source_(source),
        target_(target),
        switches_(switches),
        files_(std::move(files)),
        diskette_drive_(IsDisketteDrive(target)),
        root_(SetDirectory(target)),
        holding_(!switches.log || DriveOf(switches.skipped) != target) {}
  ~BackupRun() {
    if (source_handle_ >= 0) {
      dos::_dos_close(source_handle_);
    }
  }
  BackupRun(const BackupRun&) = delete;
  BackupRun& operator=(const BackupRun&) = delete;

  int Run() {
    ControlWriter control(1);
    int status = switches_.add ? TakeLastDiskette(control) : TakeNewDiskette(1, control);
    while (status == kDone) {
      int took_any = 0;
      status = FillDiskette(control, took_any);
      if (status != kDone || next_file_ == files_.size()) {
        break;
      }
      if (!diskette_drive_) {
        return Fail(messages::kNoRoom);
      }
      int next = took_any || adding_ ? control.diskette() + 1 : control.diskette();
      if (!took_any && !adding_) {
        dos::printf("\nInsufficient disk space on backup diskette %02d\n", next);
      }
      if (next > backup_format::kMaxDiskette) {
        return Fail("Too many backup diskettes");
      }
      adding_ = 0;
      status = TakeNewDiskette(next, control);
    }
    return status == kDone && skipped_ ? kError : status;
  }

 private:
  char TargetLetter() const { return static_cast<char>('A' + target_ - 1); }

  std::string TargetFile(const char* name) const {
    std::string path(1, TargetLetter());
    return path + ":" + root_ + name;
  }

  // Asks for the diskette and makes it ready: its root's files erased (the
  // BACKUP directory's on a hard disk).
  int TakeNewDiskette(int diskette, ControlWriter& control) {
    for (;;) {
      if (diskette_drive_) {
        dos::printf("\nInsert backup diskette %02d in drive %c:\n", diskette, TargetLetter());
        dos::printf("\nWARNING! Files in the target drive\n%c:\\ root directory will be erased\n",
                    TargetLetter());
      } else {
        dos::printf("\nWARNING! Files in the target drive\n%c:\\BACKUP directory will be erased\n",
                    TargetLetter());
      }
      if (!StrikeAnyKey()) {
        return kEndedByUser;
      }
      if (switches_.format && Unformatted(target_) && !FormatDiskette(target_)) {
        return kError;
      }
      if (int status = DriveReady(target_); status != kDone) {
        return status;
      }
      int written = WrittenThisRun();
      if (written == 0) {
        break;
      }
      // Erasing it would lose what this run has just saved.
      dos::printf("\nDiskette in drive %c: is backup diskette %02d of this backup\n",
                  TargetLetter(), written);
    }
    if (!diskette_drive_) {
      std::string directory = TargetFile("");
      directory.pop_back();  // C:\BACKUP
      dos::mkdir(directory.c_str());
    }
    if (!EraseTargetFiles()) {
      return Fail("Unable to erase the files on the target");
    }
    control = ControlWriter(diskette);
    base_backup_size_ = 0;
    base_control_size_ = 0;
    return kDone;
  }

  // /A: the set's last diskette, to add to.
  int TakeLastDiskette(ControlWriter& control) {
    for (;;) {
      if (diskette_drive_) {
        dos::printf("\nInsert last backup diskette in drive %c:\n", TargetLetter());
        if (!StrikeAnyKey()) {
          return kEndedByUser;
        }
      }
      if (int status = DriveReady(target_); status != kDone) {
        return status;
      }
      if (ReadLastControl(control)) {
        break;
      }
      if (!diskette_drive_) {
        return Fail("Last backup diskette not inserted");
      }
      dos::printf("\nLast backup diskette not inserted\n");
    }
    adding_ = 1;
    return kDone;
  }

  int ReadLastControl(ControlWriter& control) {
    dos::find_t found{};
    std::string pattern = TargetFile("CONTROL.*");
    if (dos::_dos_findfirst(pattern.c_str(), kFileAttributes, &found) != 0) {
      return 0;
    }
    std::vector<unsigned char> bytes;
    backup_format::Control parsed;
    if (!ReadWholeFile(TargetFile(found.name).c_str(), bytes) ||
        !backup_format::ParseControl(bytes, parsed) || !parsed.last ||
        !ControlWriter::Resume(bytes, control)) {
      return 0;
    }
    dos::find_t data{};
    std::string backup = SetFileName(target_, root_, "BACKUP", parsed.diskette);
    if (dos::_dos_findfirst(backup.c_str(), kFileAttributes, &data) != 0) {
      return 0;
    }
    base_backup_size_ = data.size;
    base_control_size_ = bytes.size();
    return 1;
  }

  // The number of the diskette of this run that is in the drive, or 0.
  int WrittenThisRun() {
    dos::find_t found{};
    std::string pattern = TargetFile("CONTROL.*");
    if (written_.empty() || dos::_dos_findfirst(pattern.c_str(), kFileAttributes, &found) != 0) {
      return 0;
    }
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(TargetFile(found.name).c_str(), bytes)) {
      return 0;
    }
    for (const std::vector<unsigned char>& control : written_) {
      if (control == bytes) {
        return control[9];
      }
    }
    return 0;
  }

  int EraseTargetFiles() {
    std::vector<std::string> names;
    dos::find_t found{};
    std::string pattern = TargetFile("*.*");
    for (unsigned result = dos::_dos_findfirst(pattern.c_str(), kFileAttributes, &found);
         result == 0; result = dos::_dos_findnext(&found)) {
      if ((found.attrib & (dos::_A_SUBDIR | dos::_A_VOLID)) == 0) {
        names.push_back(found.name);
      }
    }
    for (const std::string& name : names) {
      std::string path = TargetFile(name.c_str());
      dos::_dos_setfileattr(path.c_str(), dos::_A_NORMAL);
      if (dos::remove(path.c_str()) != 0) {
        return 0;
      }
    }
    return 1;
  }

  // The diskette being filled: its BACKUP file and what went into it.
  struct Filling {
    int handle = -1;
    std::uint32_t size = 0;  // of the BACKUP file
    std::uint32_t cluster = 0;
    std::int64_t clusters = 0;  // the two files may take in all
    std::vector<std::size_t> completed;
    int took_any = 0;
  };

  enum class PartEnd { kNextFile, kDisketteFull, kFailed };

  // A part whose bytes are held, and what adding it changed.
  struct HeldPart {
    std::size_t file = 0;
    std::uint32_t done = 0;  // of the file before this part
    bool entry = false;      // it has its entry in CONTROL
    bool completes = false;  // its file is backed up whole
    FilePart part;
  };

  // Bytes read and not yet written, and the diskette as it was before them.
  struct Holding {
    std::unique_ptr<unsigned char[]> bytes;
    std::uint32_t used = 0;
    std::vector<HeldPart> parts;
    ControlWriter before{1};
    std::size_t completed = 0;
    int took_any = 0;
    std::uint32_t start = 0;
  };

  // Puts on the diskette in the drive as much as fits, then its CONTROL file.
  int FillDiskette(ControlWriter& control, int& took_any) {
    Filling filling;
    if (!MeasureTarget(filling)) {
      return Fail("Unable to read the target disk");
    }
    const std::string backup_path = SetFileName(target_, root_, "BACKUP", control.diskette());
    filling.handle = OpenBackupFile(backup_path);
    if (filling.handle < 0) {
      return Fail("Unable to create the backup files on the target");
    }
    filling.size = base_backup_size_;

    dos::printf("\n*** Backing up files to drive %c: ***\nDiskette Number: %02d\n\n",
                TargetLetter(), control.diskette());
    const int status = FillFromSources(control, filling);
    took_any = filling.took_any;
    const bool closed = dos::_dos_close(filling.handle) == 0;
    if (status == kEndedByUser && !adding_) {
      // No CONTROL file will tell what these bytes are.
      dos::remove(backup_path.c_str());
    }
    if (status != kDone) {
      return status;
    }
    if (!took_any && !adding_) {
      dos::remove(backup_path.c_str());
      return kDone;
    }
    return WriteControl(control, closed, filling.completed);
  }

  // Clusters the two files may take in all, counting those they hold already.
  bool MeasureTarget(Filling& filling) const {
    dos::diskfree_t space{};
    if (dos::_dos_getdiskfree(static_cast<unsigned>(target_), &space) != 0) {
      return false;
    }
    filling.cluster =
        static_cast<std::uint32_t>(space.sectors_per_cluster) * space.bytes_per_sector;
    filling.clusters = static_cast<std::int64_t>(space.avail_clusters) +
                       ClustersFor(base_backup_size_, filling.cluster) +
                       ClustersFor(base_control_size_, filling.cluster);
    return true;
  }

  // Added to with /A, made anew otherwise; -1 when it cannot be.
  int OpenBackupFile(const std::string& path) const {
    int handle = -1;
    if (adding_) {
      handle = dos::open(path.c_str(), dos::O_WRONLY | dos::O_APPEND | dos::O_BINARY);
    } else if (dos::_dos_creat(path.c_str(), dos::_A_NORMAL, &handle) != 0) {
      handle = -1;
    }
    return handle;
  }

  // The files' parts in turn, until the diskette is full or the files end.
  int FillFromSources(ControlWriter& control, Filling& filling) {
    int status = kDone;
    while (next_file_ < files_.size()) {
      if (Stopped()) {
        status = kEndedByUser;
        break;
      }
      if (source_handle_ < 0 && !OpenSource()) {
        continue;
      }
      const PartEnd end = AddPart(control, filling);
      if (end != PartEnd::kNextFile) {
        status = end == PartEnd::kFailed ? kError : kDone;
        break;
      }
    }
    // The held parts go in before the diskette is closed, whatever ended the fill.
    PartEnd end = PartEnd::kNextFile;
    if (!WriteHeld(control, filling, end) && end == PartEnd::kFailed && status == kDone) {
      status = kError;
    }
    return status;
  }

  std::string SourcePath() const {
    const SourceFile& file = files_[next_file_];
    return FullName(source_, file.directory, file.name);
  }

  // A file that cannot be opened is passed over: the set still restores
  // every other file.
  bool OpenSource() {
    const std::string path = SourcePath();
    if (dos::_dos_open(path.c_str(), dos::O_RDONLY, &source_handle_) != 0) {
      source_handle_ = -1;
      dos::printf("\n*** Unable to open %s ***\n", path.c_str());
      skipped_ = 1;
      next_file_++;
      return false;
    }
    const long length = dos::filelength(source_handle_);
    file_size_ = length < 0 ? 0 : static_cast<std::uint32_t>(length);
    done_in_file_ = 0;
    part_ = 1;
    return true;
  }

  void CloseSource() {
    dos::_dos_close(source_handle_);
    source_handle_ = -1;
  }

  // The entry of the open file's next part, at offset in the BACKUP file.
  FilePart NextPart(const SourceFile& file, std::uint32_t offset) const {
    FilePart part;
    part.directory = file.directory;
    part.name = file.name;
    part.file_size = file_size_;
    part.part = part_;
    part.offset = offset;
    part.attributes = file.attributes;
    part.time = file.time;
    part.date = file.date;
    return part;
  }

  // Copies as much of the open file as the diskette takes.
  PartEnd AddPart(ControlWriter& control, Filling& filling) {
    const SourceFile& file = files_[next_file_];
    FilePart part = NextPart(file, filling.size);
    const std::int64_t room =
        (filling.clusters - ClustersFor(control.SizeWith(part), filling.cluster)) *
            filling.cluster -
        filling.size;
    const std::uint32_t remaining = file_size_ - done_in_file_;
    if (room < 0 || (room == 0 && remaining > 0)) {
      return PartEnd::kDisketteFull;
    }
    const std::uint32_t wanted = room < remaining ? static_cast<std::uint32_t>(room) : remaining;
    if (held_.used + wanted > kHeldBytes) {
      if (PartEnd end = PartEnd::kNextFile; !WriteHeld(control, filling, end)) {
        return end;
      }
    }
    const bool hold = holding_ && wanted <= kHeldBytes;
    if (hold && held_.parts.empty()) {
      held_.before = control;
      held_.completed = filling.completed.size();
      held_.took_any = filling.took_any;
      held_.start = filling.size;
    }
    const std::uint32_t done_before = done_in_file_;
    dos::printf("%s\n", ShownName(file.directory, file.name).c_str());
    if (part_ == 1) {
      Log(control.diskette(), file);
    }
    std::uint32_t copied = 0;
    const int copy_status =
        hold ? HoldPart(wanted, copied) : CopyPart(filling.handle, wanted, copied);
    if (copy_status == kUnreadable) {
      if (hold) {
        // As PassOverUnreadable takes it: an entry only after earlier parts.
        FilePart passed = part;
        passed.length = copied;
        passed.last_part = true;
        held_.parts.push_back({next_file_, done_in_file_, part_ > 1, false, passed});
      }
      PassOverUnreadable(control, filling, part, copied);
      return PartEnd::kNextFile;
    }
    if (copy_status == kError) {
      return PartEnd::kFailed;
    }
    if (copied == 0 && remaining > 0) {
      return PartEnd::kDisketteFull;
    }
    part.length = copied;
    done_in_file_ += copied;
    part.last_part = done_in_file_ == file_size_;
    control.Add(part);
    if (hold) {
      held_.parts.push_back({next_file_, done_before, true, part.last_part, part});
    }
    filling.took_any = 1;
    filling.size += copied;
    if (!part.last_part) {
      part_++;
      return PartEnd::kDisketteFull;
    }
    CloseSource();
    filling.completed.push_back(next_file_);
    next_file_++;
    return PartEnd::kNextFile;
  }

  // Reads up to wanted bytes of the source file into the held bytes, the
  // pieces CopyPart would write; a source that cannot be read gives kUnreadable.
  int HoldPart(std::uint32_t wanted, std::uint32_t& copied) {
    if (!held_.bytes) {
      held_.bytes = std::make_unique<unsigned char[]>(kHeldBytes);
    }
    copied = 0;
    while (copied < wanted) {
      unsigned count = wanted - copied < kChunk ? wanted - copied : kChunk;
      unsigned got = 0;
      if (dos::_dos_read(source_handle_, held_.bytes.get() + held_.used, count, &got) != 0 ||
          got != count) {
        return kUnreadable;
      }
      held_.used += count;
      copied += count;
    }
    return kDone;
  }

  // Puts the held parts in the BACKUP file in one write. When it takes only
  // some, the diskette ends where a write of each part in turn would have
  // ended it: false, with how the part there ended.
  bool WriteHeld(ControlWriter& control, Filling& filling, PartEnd& end) {
    unsigned put = 0;
    const unsigned error =
        held_.used == 0 ? 0 : dos::_dos_write(filling.handle, held_.bytes.get(), held_.used, &put);
    const bool whole = error == 0 && put == held_.used;
    if (!whole) {
      end = put == held_.used ? PartEnd::kFailed : EndWrittenAt(control, filling, put);
    }
    held_.used = 0;
    held_.parts.clear();
    return whole;
  }

  // The diskette as it is with only the first bytes of the held parts written.
  PartEnd EndWrittenAt(ControlWriter& control, Filling& filling, std::uint32_t written) {
    control = held_.before;
    filling.completed.resize(held_.completed);
    filling.took_any = held_.took_any;
    filling.size = held_.start;
    for (const HeldPart& held : held_.parts) {
      FilePart part = held.part;
      const std::uint32_t copied = std::min(part.length, held_.start + written - filling.size);
      if (copied == part.length) {
        if (held.entry) {
          control.Add(part);
          filling.took_any = 1;
        }
        if (held.completes) {
          filling.completed.push_back(held.file);
        }
        filling.size += copied;
        continue;
      }
      // That part came short: its file goes on from there on the next diskette.
      if (source_handle_ >= 0) {
        CloseSource();
      }
      next_file_ = held.file;
      file_size_ = part.file_size;
      part_ = part.part;
      done_in_file_ = held.done + copied;
      if (Reopen(done_in_file_) != kDone) {
        return PartEnd::kFailed;
      }
      if (copied > 0) {
        part.length = copied;
        part.last_part = false;
        control.Add(part);
        filling.took_any = 1;
        filling.size += copied;
        part_++;
      }
      return PartEnd::kDisketteFull;
    }
    return PartEnd::kDisketteFull;
  }

  void PassOverUnreadable(ControlWriter& control, Filling& filling, FilePart& part,
                          std::uint32_t copied) {
    dos::printf("\n*** Unable to read %s ***\n", SourcePath().c_str());
    filling.size += copied;  // bytes no entry describes
    if (part_ > 1) {
      // Its parts on earlier diskettes end here; RESTORE removes a file
      // it does not get whole.
      part.length = copied;
      part.last_part = 1;
      control.Add(part);
      filling.took_any = 1;
    }
    CloseSource();
    skipped_ = 1;
    next_file_++;
  }

  // Only what a written CONTROL file describes counts as backed up.
  int WriteControl(ControlWriter& control, bool closed, const std::vector<std::size_t>& completed) {
    control.SetLast(next_file_ == files_.size());
    const std::string control_path = SetFileName(target_, root_, "CONTROL", control.diskette());
    if (!closed || !WriteWholeFile(control_path.c_str(), control.bytes())) {
      return Fail("Unable to write the backup files on the target");
    }
    written_.push_back(control.bytes());
    for (std::size_t index : completed) {
      const SourceFile& done = files_[index];
      if ((done.attributes & dos::_A_ARCH) != 0) {
        std::string path = FullName(source_, done.directory, done.name);
        dos::_dos_setfileattr(path.c_str(), done.attributes & ~dos::_A_ARCH & kFileAttributes);
      }
    }
    return kDone;
  }

  // Copies up to wanted bytes of the source file; a full target ends the
  // part early, a source that cannot be read gives kUnreadable.
  int CopyPart(int backup_handle, std::uint32_t wanted, std::uint32_t& copied) {
    copied = 0;
    while (copied < wanted) {
      unsigned count = wanted - copied < kChunk ? wanted - copied : kChunk;
      unsigned got = 0;
      if (dos::_dos_read(source_handle_, buffer_.data(), count, &got) != 0 || got != count) {
        return kUnreadable;
      }
      unsigned put = 0;
      unsigned error = dos::_dos_write(backup_handle, buffer_.data(), got, &put);
      copied += put;
      if (error != 0 || put != got) {
        // The bytes read but not written are read again for the next part.
        return put == got ? kError : Reopen(done_in_file_ + copied);
      }
    }
    return kDone;
  }

  // Places the source file after the bytes already saved, for the next part.
  int Reopen(std::uint32_t position) {
    if (source_handle_ >= 0) {
      dos::_dos_close(source_handle_);
    }
    const std::string path = SourcePath();
    if (dos::_dos_open(path.c_str(), dos::O_RDONLY, &source_handle_) != 0) {
      source_handle_ = -1;
      return Fail("Unable to open source file");
    }
    while (position > 0) {
      unsigned count = position < kChunk ? position : kChunk;
      unsigned got = 0;
      if (dos::_dos_read(source_handle_, buffer_.data(), count, &got) != 0 || got != count) {
        return Fail(messages::kUnreadableSource);
      }
      position -= got;
    }
    return kDone;
  }

  // A file's line of the log, with the diskette it begins on.
  void Log(int diskette, const SourceFile& file) {
    if (log_ < 0) {
      return;
    }
    char line[16];
    std::snprintf(line, sizeof line, "%03d  ", diskette);
    std::string text = line + ShownName(file.directory, file.name) + "\r\n";
    unsigned written = 0;
    dos::_dos_write(log_, text.data(), static_cast<unsigned>(text.size()), &written);
  }

  int log_;
  int source_;
  int target_;
  Switches switches_;
  std::vector<SourceFile> files_;
  int diskette_drive_;
  const char* root_;
  // Parts of many small files go in one write of the BACKUP file, unless the
  // log takes room on the same diskette meanwhile.
  int holding_;
  int adding_ = 0;
  std::uint32_t base_backup_size_ = 0;
  std::size_t base_control_size_ = 0;
  std::vector<std::vector<unsigned char>> written_;
  std::size_t next_file_ = 0;
  int source_handle_ = -1;
  std::uint32_t file_size_ = 0;
  std::uint32_t done_in_file_ = 0;
  unsigned part_ = 1;
  int skipped_ = 0;  // a source could not be read and is not in the set
  // The bytes on their way, made once: clearing a fresh one for every file
  // cost more than copying a small file.
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(kChunk);
  Holding held_;
};

// The log's full path, X:\BACKUP.LOG on the source drive unless /L names one.
int LogPath(int source_drive, Switches& switches) {
  if (switches.log_path.empty()) {
    switches.skipped = FullName(source_drive, "", "BACKUP.LOG");
    return 1;
  }
  PathParts parts;
  if (!SplitPath(switches.log_path, parts) ||
      parts.pattern.find_first_of("*?") != std::string::npos) {
    return 0;
  }
  switches.skipped = FullName(parts.drive, parts.directory, parts.pattern);
  return 1;
}

// The log, added to as DOS did: first the date and time of this backup.
int OpenLog(const std::string& path) {
  int handle = dos::open(path.c_str(), dos::O_WRONLY | dos::O_CREAT | dos::O_APPEND,
                         dos::S_IREAD | dos::S_IWRITE);
  if (handle < 0) {
    return -1;
  }
  dos::printf("Logging to file %s\n", path.c_str());
  union dos::REGS date;
  union dos::REGS time;
  date.h.ah = 0x2A;
  dos::intdos(&date, &date);
  time.h.ah = 0x2C;
  dos::intdos(&time, &time);
  char line[40];
  std::snprintf(line, sizeof line, "\r\n%02u-%02u-%04u  %02u:%02u:%02u\r\n", date.h.dh, date.h.dl,
                date.x.cx, time.h.ch, time.h.cl, time.h.dh);
  unsigned written = 0;
  dos::_dos_write(handle, line, static_cast<unsigned>(std::strlen(line)), &written);
  return handle;
}

}  // namespace

int CmdBackup(const char* args) {
  std::vector<std::string> words = SplitWords(args);
  std::vector<std::string> names;
  Switches switches;
  std::string value;
  for (const std::string& word : words) {
    if (word[0] != '/') {
      names.push_back(word);
    } else if (SameText(word, "/S")) {
      switches.subdirectories = 1;
    } else if (SameText(word, "/M")) {
      switches.modified_only = 1;
    } else if (SameText(word, "/A")) {
      switches.add = 1;
    } else if (SameText(word, "/F")) {
      switches.format = 1;
    } else if (SameText(word, "/L")) {
      switches.log = 1;
    } else if (SwitchValue(word, 'L', switches.log_path) && !switches.log_path.empty()) {
      switches.log = 1;
    } else if (SwitchValue(word, 'D', value) && ParseDate(value, switches.date)) {
      switches.since_date = 1;
    } else if (SwitchValue(word, 'T', value) && ParseTime(value, switches.time)) {
      switches.since_time = 1;
    } else {
      return Fail(messages::kInvalidParameter);
    }
  }
  if (names.size() != 2) {
    return Fail(messages::kParameterCount);
  }
  PathParts source;
  if (!SplitPath(names[0], source)) {
    return Fail(messages::kInvalidDrive);
  }
  int target = SetDrive(names[1]);
  if (target == 0) {
    return Fail(messages::kInvalidParameter);
  }
  if (!DriveExists(target)) {
    return Fail(messages::kInvalidDrive);
  }
  if (source.drive == target) {
    return Fail(messages::kSameDrives);
  }
  if (int status = DriveReady(source.drive); status != kDone) {
    return status;
  }
  dos::find_t found{};
  std::string directory = FullName(source.drive, source.directory, "*.*");
  if (!source.directory.empty() &&
      dos::_dos_findfirst(directory.c_str(), kFileAttributes | dos::_A_SUBDIR, &found) != 0) {
    return Fail(messages::kInvalidPath);
  }
  if (switches.log && !LogPath(source.drive, switches)) {
    return Fail(messages::kInvalidDrive);
  }
  std::vector<SourceFile> files;
  Collect(source.drive, source.directory, source.pattern, switches, files);
  if (files.empty()) {
    dos::printf("\nWarning! No files were found to back up\n");
    return kNoFiles;
  }
  int log = switches.log ? OpenLog(switches.skipped) : -1;
  if (switches.log && log < 0) {
    return Fail("Unable to open the log file");
  }
  BackupRun run(source.drive, target, switches, std::move(files), log);
  int status = run.Run();
  if (log >= 0) {
    dos::_dos_close(log);
  }
  return status;
}

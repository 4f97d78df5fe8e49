// A FAT file system inside an image file, changed in place: FAT12 on a
// diskette image; FAT12 or FAT16 (as DOS 3.3 to 6 wrote it: 16-bit FAT
// entries, a root directory of fixed size) in a partition of a hard-disk
// image or filling it. Every offset is within the volume, from its boot sector.
//
// Every call reads the FAT afresh, so the processes of one machine (each with
// a volume of its own over the same image) stay in step; while the machine
// holds the image, its FAT and directories are read once and kept, until the
// machine's count of changes to the image says another of its processes
// wrote it. The free clusters are counted once and kept. Changes go in the
// order that leaves a repairable image wherever a process is killed: data into
// free clusters first, then the FAT, then the directory entry that makes them
// reachable (for a file opened through a handle, at its close: see
// openFile); a removal drops the entry before it frees the clusters, and a
// move writes the new entry before it drops the old one. Nothing is written
// outside the sectors the boot sector gives the file system, and only clusters
// the FAT can hold are ever followed.
//
// The parts: fat_layout.cpp (the boot sector's layout, formatting),
// fat_chains.cpp (sectors, the FAT and its chains), fat_check.cpp (the
// check for damage), fat_directories.cpp (directory slots and long names),
// fat_volume.cpp (opening, open files and the changes); fat_format.h holds
// where the format keeps each field.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/dos_state.h"

namespace kv {

// What a damaged image gives: a FAT chain out of range or in a loop, an entry
// pointing outside the disk.
constexpr DosError kDamagedImage = DosError::generalFailure;

constexpr std::uint8_t kFatReadOnly = 0x01;
constexpr std::uint8_t kFatHidden = 0x02;
constexpr std::uint8_t kFatSystem = 0x04;
constexpr std::uint8_t kFatVolume = 0x08;
constexpr std::uint8_t kFatDirectory = 0x10;
constexpr std::uint8_t kFatArchive = 0x20;

// Where a volume lies in its image file: a diskette's fills it; a hard
// disk's is one of its partitions, or the whole file.
struct FatVolumePlace {
  std::uint64_t offset = 0;  // of the volume's boot sector in the file
  std::uint64_t bytes = 0;   // the partition's size; 0 for the rest of the file
  bool hardDisk = false;     // FAT16 too, and no early diskette without a parameter block
};

// The layout a boot sector's parameter block describes.
struct FatLayout {
  std::uint32_t bytesPerSector = 512;
  std::uint32_t sectorsPerCluster = 1;
  std::uint32_t reservedSectors = 1;
  std::uint32_t fatCount = 2;
  std::uint32_t rootEntries = 224;
  std::uint32_t totalSectors = 2880;
  std::uint32_t sectorsPerFat = 9;
  std::uint8_t media = 0xF0;
  std::uint32_t sectorsPerTrack = 18;
  std::uint32_t heads = 2;
  bool fat16 = false;  // 16-bit FAT entries, as more than 4084 clusters need

  // The layout a DOS format of that kind gave.
  static FatLayout standard(DisketteKind kind);
  // The layout of a volume's first sectors (the boot sector, then the FAT's
  // first bytes) and the bytes it may fill; nothing when they are no FAT12
  // diskette (or, for a hard disk, no FAT12 or FAT16 volume). A boot sector of
  // an early DOS, without a parameter block, is known by the diskette's size.
  static std::optional<FatLayout> read(const std::uint8_t* bootSector, const std::uint8_t* fatStart,
                                       std::uint64_t volumeBytes, bool hardDisk);
  // The diskette kind nearest this layout.
  DisketteKind kind() const;

  std::uint32_t clusterBytes() const { return bytesPerSector * sectorsPerCluster; }
  std::uint32_t rootSectors() const {
    return (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
  }
  std::uint64_t fatOffset() const { return std::uint64_t{reservedSectors} * bytesPerSector; }
  std::uint64_t rootOffset() const {
    return fatOffset() + std::uint64_t{fatCount} * sectorsPerFat * bytesPerSector;
  }
  std::uint64_t dataOffset() const {
    return rootOffset() + std::uint64_t{rootSectors()} * bytesPerSector;
  }
  std::uint32_t clusterCount() const;
  std::uint64_t bytes() const { return std::uint64_t{totalSectors} * bytesPerSector; }
};

// One entry of an image directory.
struct FatEntry {
  std::string name;  // "NAME.EXT" as stored, blanks dropped
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint16_t firstCluster = 0;
  std::uint64_t offset = 0;                   // of its 32 bytes in the image
  std::array<std::uint8_t, 11> storedName{};  // the name's bytes as the entry holds them
  bool isDirectory() const { return (attributes & kFatDirectory) != 0; }
};

// A directory is named by its first cluster; the root by 0.
constexpr std::uint16_t kRootDirectory = 0;

// A file this process holds open on an image: its entry as last seen. Every
// volume of the process over that image keeps its open files up to date, so
// a rename here moves them with their entry and a removal here ends them.
// What other programs did shows at each call: an entry that no longer holds
// the stored name and first cluster the file had (a file without clusters
// may have got some) is another file's, and the open file has ended.
class FatFile {
  friend class FatVolume;
  std::uint64_t offset_ = 0;  // of its entry's 32 bytes in the image
  std::array<std::uint8_t, 11> storedName_{};
  std::uint16_t firstCluster_ = 0;
  bool ended_ = false;
  bool holdsEntry_ = false;  // its entry's changes wait for commit
};

// The changes of an entry that open files hold back from the image: what the
// entry is to hold, over the entry the image holds (known by its stored name
// and first cluster there) or, for an entry made so, over the free slot the
// image still holds; this process reads it in their place.
struct FatHeldEntry {
  std::array<std::uint8_t, 32> wanted{};
  std::array<std::uint8_t, 32> image{};  // as the image held it when first held back
  bool made = false;
};

// The files this process holds open on one image, and the entry changes they hold back.
struct FatOpenFiles {
  std::vector<std::weak_ptr<FatFile>> files;
  std::map<std::uint64_t, FatHeldEntry> held;  // by the entry's offset
};

// What an ended open file gives for every call.
constexpr DosError kEndedFile = DosError::invalidHandle;

class FatVolume {
 public:
  // The volume at its place in an image file: not ready when it is no FAT
  // volume of that kind. Given the machine's count of changes to an image it
  // holds, what the check for damage reads is kept (see keepWhileHeld).
  static DosError open(const std::string& imagePath, std::unique_ptr<FatVolume>& volume,
                       const FatVolumePlace& place = {}, std::uint32_t* changes = nullptr);
  // The layout open would find there, read from the boot sector alone: the
  // volume is neither loaded nor checked.
  static std::optional<FatLayout> probe(const std::string& imagePath,
                                        const FatVolumePlace& place = {});
  // Makes a freshly formatted image of the kind at imagePath, which must not
  // exist; the image appears whole or not at all.
  static bool format(const std::string& imagePath, DisketteKind kind);

  ~FatVolume();
  FatVolume(const FatVolume&) = delete;
  FatVolume& operator=(const FatVolume&) = delete;

  const FatLayout& layout() const { return layout_; }
  // While the machine holds the image nobody else writes it: what this volume
  // read stays good until changes (the machine's count of writes to the
  // image, which this volume moves too) moves.
  void keepWhileHeld(std::uint32_t* changes);
  // Found damaged when it was opened, as a check of the disk would find it:
  // what is intact reads, and every write fails with the write-protect error,
  // so nothing makes the damage worse.
  bool damaged() const { return damaged_; }
  // Whether writes may reach the image: neither damaged nor read-only on the host.
  bool writable() const { return writable_ && !damaged_; }
  // True while the image is still the host file a path names (its device and
  // inode): the same file, not removed meanwhile.
  bool isFileOf(dev_t device, ino_t inode) const;

  // The live entries of a directory in their order (. and .. and the label
  // included, long-name entries left out); given a matcher, only those whose
  // names it matches.
  DosError list(std::uint16_t directory, std::vector<FatEntry>& entries,
                const WildcardMatcher* matcher = nullptr);
  DosError find(std::uint16_t directory, const std::string& name, std::optional<FatEntry>& entry);
  // The label entry of the root, if it has one.
  DosError volumeLabel(std::optional<FatEntry>& label);
  DosError freeClusters(std::uint32_t& count);

  // Opens the file whose entry is at offset. One that holds its entry keeps
  // the changes of its size, first cluster and time from the image until
  // commit, as DOS kept them in the handle until it was closed; this process
  // sees them at once, other processes once committed. The data and the FAT
  // go to the image as before, so a process stopped meanwhile leaves clusters
  // no entry reaches, which a check of the disk frees.
  DosError openFile(std::uint64_t offset, std::shared_ptr<FatFile>& file, bool holdsEntry = false);
  // Writes the entry changes held back for the file's entry.
  DosError commit(FatFile& file);
  // The open file's entry as it stands now, but for its name.
  DosError entryOf(FatFile& file, FatEntry& entry);

  // A new empty file (archive set, as DOS made it); a full root or a directory
  // that cannot grow is access denied. Given held, the file is opened there
  // holding its entry (see openFile), and the entry itself waits with it.
  DosError create(std::uint16_t directory, const std::string& name, std::uint8_t attributes,
                  FatEntry& made, std::shared_ptr<FatFile>* held = nullptr);
  DosError makeDirectory(std::uint16_t directory, const std::string& name);
  // Removes a file or an empty directory entry of the directory, with the
  // long-name entries that belong to it.
  DosError remove(std::uint16_t directory, const FatEntry& entry);
  // Gives a file entry of the directory a new name, there or in another
  // directory (which may grow by a cluster for it). Its clusters, size,
  // attributes and times stay; long-name entries of the old name go. A full
  // root or a directory that cannot grow is access denied.
  DosError rename(std::uint16_t directory, const FatEntry& entry, std::uint16_t target,
                  const std::string& name);
  DosError setAttributes(std::uint64_t offset, std::uint8_t attributes);

  // An open file that has ended fails these with kEndedFile and nothing is touched.
  DosError setStamp(FatFile& file, DosTimestamp stamp);
  DosError read(FatFile& file, std::uint64_t position, void* buffer, unsigned count,
                unsigned& done);
  // Writes what fits; disk full when that is not all.
  DosError write(FatFile& file, std::uint64_t position, const void* buffer, unsigned count,
                 unsigned& done);
  // Cuts or extends with zero bytes; disk full, and no change, when it does not fit.
  DosError resize(FatFile& file, std::uint64_t size);

 private:
  // The live entries of a directory up to its end by name.
  struct NameSlots {
    // The slot of the file or directory entry of each name, upper-cased.
    std::unordered_map<std::string, std::size_t> files;
    std::vector<std::size_t> others;  // of the other live entries: labels
    std::size_t end = 0;              // the slot of the end mark, or the slot count
    bool repeated = false;            // a name more than one entry holds, as damage leaves
  };
  struct Directory {
    std::vector<std::uint64_t> offsets;  // of each 32-byte slot
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> clusters;  // empty for the root
    // Of a kept directory, made at its first find and kept in step with
    // writes into it, as far as they are simple to follow.
    mutable std::shared_ptr<NameSlots> names;
  };

  FatVolume(int descriptor, std::uint64_t base, bool writable, const FatLayout& layout,
            std::shared_ptr<FatOpenFiles> openFiles);

  DosError load();
  // Reads the FAT afresh, the image's size known to hold the volume.
  DosError readFat();
  // What a check of the disk finds that a write could make worse: a chain out
  // of range, looping, crossing another or running through a free cluster; a
  // file size its chain does not hold; a name no DOS could have written.
  bool findDamage();
  DosError writeRefusal() const;
  DosError flushFat();
  std::size_t fatCopyBytes() const {
    return std::size_t{layout_.sectorsPerFat} * layout_.bytesPerSector;
  }
  std::uint16_t next(std::uint16_t cluster) const;
  void link(std::uint16_t cluster, std::uint16_t value);
  bool inRange(std::uint32_t cluster) const { return cluster >= 2 && cluster < clusterCount_ + 2; }
  DosError chain(std::uint16_t first, std::vector<std::uint16_t>& clusters) const;
  std::uint32_t countFree() const;
  // Moves lowestFree_ past the clusters in use from it on.
  void skipUsed();
  // Free clusters, the first after the given one.
  std::vector<std::uint16_t> takeFree(std::uint32_t count, std::uint16_t after) const;
  std::uint64_t clusterOffset(std::uint16_t cluster) const;

  DosError readAt(std::uint64_t offset, void* buffer, std::size_t count) const;
  DosError writeAt(std::uint64_t offset, const void* buffer, std::size_t count) const;
  // Reads bytes of the data area; small reads one after another from bytes read ahead.
  DosError readData(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) const;
  // Reads or writes bytes of a file's clusters from position; they must cover it.
  DosError transfer(const std::vector<std::uint16_t>& clusters, std::uint64_t position,
                    std::uint8_t* bytes, std::size_t count, bool writing) const;
  DosError zero(const std::vector<std::uint16_t>& clusters, std::uint64_t from, std::uint64_t to);

  // The directory as the image holds it.
  DosError readFromImage(std::uint16_t directory, Directory& out) const;
  // A copy of the directory, kept while the image is held.
  DosError readDirectory(std::uint16_t directory, Directory& out) const;
  // The directory as kept while the image is held, else as read into scratch.
  DosError viewDirectory(std::uint16_t directory, Directory& scratch, const Directory*& view) const;
  // The names of a kept directory, made when first asked for.
  static const NameSlots& namesOf(const Directory& directory);
  // Follows a change of one slot in the names of a kept directory, or drops them.
  static void followSlot(Directory& directory, std::size_t slot, const std::uint8_t* before);
  // An entry's 32 bytes, from a directory kept when there is one.
  DosError readEntry(std::uint64_t offset, std::uint8_t* raw) const;
  // Keeps kept directories in step with bytes written at offset.
  void followWrite(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) const;
  bool keeping() const { return changes_ != nullptr; }
  // The slot of an entry in a directory read, and the long-name entries just
  // before it that belong to it.
  std::optional<std::size_t> slotOf(const Directory& read, std::uint64_t offset) const;
  static std::vector<std::uint64_t> longNameOf(const Directory& read, std::size_t index);
  // What a change of an entry starts from: the volume writable, the entry
  // still there and inside the disk (current), its directory read and its
  // slot there.
  DosError entryToChange(std::uint16_t directory, const FatEntry& entry, FatEntry& current,
                         Directory& read, std::size_t& index);
  // A free slot of the directory, grown by a zeroed cluster when it has none.
  DosError freeSlot(std::uint16_t directory, std::uint64_t& offset, std::uint32_t spareClusters);
  DosError fileEntry(std::uint64_t offset, FatEntry& entry, bool named = true);
  // The entry of an open file, its name left out, or kEndedFile once it is
  // another file's.
  DosError heldEntry(FatFile& file, FatEntry& entry);
  // Stores the entry's changed fields; its open files follow its first
  // cluster. Where they may be held back, they stay off the image while the
  // image without them is sound: while its entry there reaches no clusters,
  // or a chain its size still tells.
  DosError storeEntry(const FatEntry& entry, bool mayHold = false);
  // Puts the changes held back for the entry at offset over its bytes read
  // from the image, or forgets them once the entry there is another's.
  void applyHeld(std::uint64_t offset, std::uint8_t* raw) const;
  void applyHeld(Directory& read) const;
  // Forgets the changes held back for entries bytes written at offset cover:
  // what is written there was read with them.
  void forgetHeld(std::uint64_t offset, std::size_t count) const;
  // Holds the entry's bytes back over what the image holds at offset.
  void holdBack(std::uint64_t offset, const std::uint8_t* raw, FatHeldEntry held);
  // Writes the entries made and held back as they stand: a slot handed out
  // must not lie past an end mark the image still holds in their place.
  DosError writeHeldMade();
  // The open files of the entry as it stands; the others whose entry was at
  // its offset end, for theirs is gone.
  std::vector<std::shared_ptr<FatFile>> openFilesOf(const FatEntry& current);
  // The same, the open files of the entry given to holding if asked for: the
  // calls on an open file only check it still stands, many times a file.
  void settleOpenFiles(const FatEntry& current,
                       std::vector<std::shared_ptr<FatFile>>* holding = nullptr);
  // Ends the open files whose entry was at offset.
  void endOpenFiles(std::uint64_t offset);
  // Grows the file's chain to hold size bytes; the new clusters are returned too.
  DosError grow(FatEntry& entry, std::vector<std::uint16_t>& clusters, std::uint64_t size);

  int descriptor_;
  dev_t device_ = 0;  // the image file's, as it was opened
  ino_t inode_ = 0;
  std::uint64_t base_;  // where the volume starts in the file
  bool writable_;
  bool damaged_ = false;
  FatLayout layout_;
  std::uint32_t clusterCount_;               // of the layout, asked for at every step of a chain
  std::shared_ptr<FatOpenFiles> openFiles_;  // of every volume of the image in this process
  std::vector<std::uint8_t> fat_;  // every copy, as on the image but for the first's changes
  std::size_t dirtyFrom_ = 0;
  std::size_t dirtyTo_ = 0;  // one past the last changed byte of the FAT
  std::uint32_t freeCount_ = 0;
  std::uint32_t lowestFree_ = 2;      // every cluster below it is in use
  std::uint32_t* changes_ = nullptr;  // in the machine, while it holds the image
  mutable std::uint32_t seenChanges_ = 0;
  mutable bool current_ = false;  // the FAT and kept directories are the image's
  mutable std::map<std::uint16_t, Directory> directories_;     // by first cluster, root 0
  mutable std::uint16_t lastEntryDirectory_ = kRootDirectory;  // where readEntry last found one
  mutable std::vector<std::uint8_t> readAhead_;  // data area bytes from readAheadOffset_
  mutable std::uint64_t readAheadOffset_ = 0;
  mutable std::uint64_t lastReadEnd_ = 0;  // of the last small read of the data area
};

}  // namespace kv

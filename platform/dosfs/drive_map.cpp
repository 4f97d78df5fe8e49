#include "platform/dosfs/drive_map.h"

#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/exit_status.h"
#include "platform/core/machine.h"
#include "platform/core/shown_text.h"
#include "platform/dosfs/diskettes.h"
#include "platform/dosfs/fat_volume.h"
#include "platform/dosfs/partition_table.h"

namespace kv {

namespace {

bool isDirectory(const std::string& path) {
  struct ::stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct ::stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A diskette image is named *.img, in any case.
bool isImageName(const std::string& name) {
  if (name.size() < 5) {
    return false;
  }
  std::string extension = name.substr(name.size() - 4);
  for (char& c : extension) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension == ".img";
}

// The absolute, link-free form of an existing directory, or empty.
std::string canonicalDirectory(const std::string& path) {
  char resolved[PATH_MAX];
  if (!isDirectory(path) || ::realpath(path.c_str(), resolved) == nullptr) {
    return {};
  }
  return resolved;
}

bool storeHostPath(DriveSlot& slot, const std::string& path) {
  // Room is left for the diskette's own name below a box.
  if (path.empty() || path.size() + 64 >= sizeof slot.hostPath) {
    return false;
  }
  std::memcpy(slot.hostPath, path.c_str(), path.size() + 1);
  return true;
}

bool makeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) {
      return isDirectory(path);
    }
  }
}

DosState& dosState() { return machine().dos; }

// Puts the diskette at position of the box's list in the drive; -1 leaves it empty.
void insert(DosState& dos, int index, const std::vector<std::string>& diskettes, int position) {
  DriveSlot& slot = dos.drives[index];
  bool fits = position >= 0 && position < static_cast<int>(diskettes.size()) &&
              diskettes[position].size() < sizeof slot.inserted;
  if (fits) {
    std::memcpy(slot.inserted, diskettes[position].c_str(), diskettes[position].size() + 1);
  } else {
    slot.inserted[0] = '\0';
  }
  slot.insertedImage =
      fits &&
      (slot.singleImage || (isImageName(diskettes[position]) &&
                            !isDirectory(std::string(slot.hostPath) + "/" + diskettes[position])));
  dos.diskette[index] = static_cast<std::int16_t>(fits ? position : -1);
  slot.boxPosition = static_cast<std::uint16_t>(fits ? position + 1 : 0);
  slot.boxCount = static_cast<std::uint16_t>(fits ? diskettes.size() : 0);
  slot.insertedBlank = 0;
  slot.inUse = 0;
  slot.damaged = 0;
  ++slot.insertions;
}

// The default boxes come into being the first time their drive is used.
void makeBoxIfDue(int drive) {
  DriveSlot& slot = dosState().drives[drive - 1];
  if (slot.kind != DriveKind::diskette || !slot.makeBoxOnUse) {
    return;
  }
  slot.makeBoxOnUse = 0;
  std::string box = slot.hostPath;
  if (makeDirectories(box) && listDiskettes(box).empty()) {
    ::mkdir((box + "/DISK01").c_str(), 0777);
  }
  std::vector<std::string> diskettes = listDiskettes(box);
  if (!std::binary_search(diskettes.begin(), diskettes.end(), std::string(slot.inserted))) {
    insert(dosState(), drive - 1, diskettes, 0);
  }
}

// An image that is no volume (never formatted): the kind of its size, else 1.44M.
DisketteKind kindOfSize(const std::string& path) {
  struct ::stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    for (const DisketteKindFigures& figures : kDisketteKinds) {
      if (info.st_size == std::int64_t{figures.totalSectors} * kBytesPerSector) {
        return figures.kind;
      }
    }
  }
  return DisketteKind::k1440;
}

// The image file of an entry, its real path, or the reason there is none.
std::optional<DriveMapError> resolveImageFile(const std::string& entry, const std::string& file,
                                              std::string& path) {
  if (file.empty()) {
    return DriveMapError{entry, "no image file given"};
  }
  char resolved[PATH_MAX];
  if (::realpath(file.c_str(), resolved) == nullptr || !isRegularFile(resolved)) {
    return DriveMapError{entry, "image file does not exist"};
  }
  path = resolved;
  return std::nullopt;
}

// Puts the image file's directory into the slot as its host path and gives
// the file's name, which the slot names as the inserted diskette.
std::optional<DriveMapError> placeImageFile(const std::string& entry, const std::string& path,
                                            DriveSlot& slot, std::string& name) {
  std::size_t slash = path.rfind('/');
  std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
  if (name.size() >= sizeof slot.inserted || !storeHostPath(slot, directory)) {
    return DriveMapError{entry, "image file path too long"};
  }
  return std::nullopt;
}

// X=image:PATH: a diskette drive holding the one image file, of the kind its
// boot sector tells.
std::optional<DriveMapError> parseImage(const std::string& entry, const std::string& file,
                                        DosState& dos, int index) {
  std::string path;
  if (auto error = resolveImageFile(entry, file, path)) {
    return error;
  }
  DriveSlot& slot = dos.drives[index];
  std::string name;
  if (auto error = placeImageFile(entry, path, slot, name)) {
    return error;
  }
  slot.kind = DriveKind::diskette;
  slot.singleImage = 1;
  std::optional<FatLayout> layout = FatVolume::probe(path);
  slot.disketteKind = layout ? layout->kind() : kindOfSize(path);
  insert(dos, index, {name}, 0);
  return std::nullopt;
}

// X=disk:PATH or X=disk:PATH@N: a hard disk on the image file, its DOS
// volume the N-th DOS partition (the first without @N) or the whole file.
std::optional<DriveMapError> parseDiskImage(const std::string& entry, const std::string& target,
                                            DosState& dos, int index) {
  std::string file = target;
  int partition = 0;
  std::size_t at = target.rfind('@');
  if (at != std::string::npos && at + 1 < target.size() &&
      target.find_first_not_of("0123456789", at + 1) == std::string::npos) {
    file = target.substr(0, at);
    std::string number = target.substr(at + 1);
    partition = number.size() > 3 ? 0 : std::stoi(number);
    if (partition == 0) {
      return DriveMapError{entry, "partition number out of range (from 1)"};
    }
  }
  std::string path;
  if (auto error = resolveImageFile(entry, file, path)) {
    return error;
  }
  std::string reason;
  std::optional<FatVolumePlace> place = findDiskVolume(path, partition, reason);
  if (!place) {
    return DriveMapError{entry, reason};
  }
  DriveSlot& slot = dos.drives[index];
  std::string name;
  if (auto error = placeImageFile(entry, path, slot, name)) {
    return error;
  }
  slot.kind = DriveKind::hardDisk;
  slot.diskImage = 1;
  slot.volumeOffset = place->offset;
  slot.volumeBytes = place->bytes;
  std::memcpy(slot.inserted, name.c_str(), name.size() + 1);
  slot.insertedImage = 1;
  return std::nullopt;
}

std::optional<DriveMapError> parseEntry(const std::string& entry, DosState& dos) {
  std::size_t equals = entry.find('=');
  if (equals == std::string::npos) {
    return DriveMapError{entry, "no '=' between the drive letter and its directory"};
  }
  std::string letter = entry.substr(0, equals);
  std::string target = entry.substr(equals + 1);
  // A to Z in either case, whatever the locale counts as a letter.
  char upper = letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'z'
                   ? static_cast<char>(letter[0] - 'a' + 'A')
                   : (letter.size() == 1 ? letter[0] : '\0');
  if (upper < 'A' || upper > 'Z') {
    return DriveMapError{entry, "unknown drive letter (A to Z)"};
  }
  int index = upper - 'A';
  DriveSlot& slot = dos.drives[index];
  if (slot.kind != DriveKind::none) {
    return DriveMapError{entry, "drive letter given twice"};
  }
  if (target.empty()) {
    return DriveMapError{entry, "no directory given"};
  }
  const std::string imagePrefix = "image:";
  if (target.compare(0, imagePrefix.size(), imagePrefix) == 0) {
    return parseImage(entry, target.substr(imagePrefix.size()), dos, index);
  }
  const std::string diskPrefix = "disk:";
  if (target.compare(0, diskPrefix.size(), diskPrefix) == 0) {
    return parseDiskImage(entry, target.substr(diskPrefix.size()), dos, index);
  }
  const std::string floppy = "floppy:";
  if (target.compare(0, floppy.size(), floppy) != 0) {
    std::string directory = canonicalDirectory(target);
    if (directory.empty()) {
      return DriveMapError{entry, "directory does not exist"};
    }
    if (!storeHostPath(slot, directory)) {
      return DriveMapError{entry, "directory path too long"};
    }
    slot.kind = DriveKind::hardDisk;
    return std::nullopt;
  }
  std::string rest = target.substr(floppy.size());
  std::size_t colon = rest.find(':');
  if (colon == std::string::npos) {
    return DriveMapError{entry, "diskette drive needs floppy:KIND:BOX"};
  }
  std::string kindName = rest.substr(0, colon);
  std::string boxName = rest.substr(colon + 1);
  const DisketteKindFigures* found = nullptr;
  for (const DisketteKindFigures& figures : kDisketteKinds) {
    if (kindName == figures.name) {
      found = &figures;
    }
  }
  if (found == nullptr) {
    return DriveMapError{entry, "unknown diskette kind (360K, 720K, 1.2M or 1.44M)"};
  }
  if (boxName.empty()) {
    return DriveMapError{entry, "no box directory given"};
  }
  std::string box = canonicalDirectory(boxName);
  if (box.empty()) {
    return DriveMapError{entry, "box directory does not exist"};
  }
  if (!storeHostPath(slot, box)) {
    return DriveMapError{entry, "box directory path too long"};
  }
  slot.kind = DriveKind::diskette;
  slot.disketteKind = found->kind;
  std::vector<std::string> diskettes = listDiskettes(box);
  insert(dos, index, diskettes, diskettes.empty() ? -1 : 0);
  return std::nullopt;
}

}  // namespace

std::optional<DriveMapError> DriveMap::parse(const std::string& text, DosState& dos) {
  bool anyDrive = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string entry = text.substr(start, end - start);
    if (!entry.empty()) {
      if (auto error = parseEntry(entry, dos)) {
        return error;
      }
      anyDrive = true;
    }
    start = end + 1;
  }
  // Separators alone would leave a machine without a single drive.
  if (!anyDrive) {
    return DriveMapError{text, "no drive given"};
  }
  return std::nullopt;
}

bool DriveMap::setDefaults(DosState& dos, const std::string& currentDirectory,
                           const std::string& dataDirectory) {
  DriveSlot& hardDisk = dos.drives['C' - 'A'];
  if (!storeHostPath(hardDisk, canonicalDirectory(currentDirectory))) {
    return false;
  }
  hardDisk.kind = DriveKind::hardDisk;
  for (char letter : {'A', 'B'}) {
    DriveSlot& slot = dos.drives[letter - 'A'];
    if (storeHostPath(slot, dataDirectory + "/" + letter)) {
      slot.kind = DriveKind::diskette;
      slot.disketteKind = DisketteKind::k1440;
      slot.makeBoxOnUse = 1;
      // The box is read now but made only when the drive is first used.
      std::vector<std::string> diskettes = listDiskettes(slot.hostPath);
      insert(dos, letter - 'A', diskettes.empty() ? std::vector<std::string>{"DISK01"} : diskettes,
             0);
    }
  }
  return true;
}

std::string DriveMap::defaultDataDirectory() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    return std::string(dataHome) + "/kvmenu";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* user = ::getpwuid(::getuid());
    home = user != nullptr ? user->pw_dir : "/";
  }
  return std::string(home) + "/.local/share/kvmenu";
}

std::vector<std::string> listDiskettes(const std::string& box) {
  std::vector<std::string> names;
  DIR* directory = ::opendir(box.c_str());
  if (directory == nullptr) {
    return names;
  }
  while (const dirent* entry = ::readdir(directory)) {
    std::string path = box + "/" + entry->d_name;
    if (entry->d_name[0] != '.' &&
        (isDirectory(path) || (isImageName(entry->d_name) && isRegularFile(path)))) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

const DriveSlot* driveSlot(int drive) {
  if (drive < 1 || drive > kDriveCount) {
    return nullptr;
  }
  const DriveSlot& slot = dosState().drives[drive - 1];
  return slot.kind == DriveKind::none ? nullptr : &slot;
}

int logicalDriveCount() {
  int last = 5;
  for (int drive = 1; drive <= kDriveCount; ++drive) {
    if (driveSlot(drive) != nullptr) {
      last = std::max(last, drive);
    }
  }
  return last;
}

std::uint32_t disketteInsertion(int drive) {
  const DriveSlot& slot = dosState().drives[drive - 1];
  // Once no box is due it stays so: nothing is left to make under the lock.
  if (slot.makeBoxOnUse) {
    Machine::Lock lock(Machine::instance());
    makeBoxIfDue(drive);
  }
  return slot.insertions;
}

std::string driveRootDirectory(int drive) {
  const DriveSlot* slot = driveSlot(drive);
  if (slot == nullptr) {
    return {};
  }
  if (slot->kind == DriveKind::hardDisk) {
    return slot->diskImage ? std::string() : std::string(slot->hostPath);
  }
  disketteInsertion(drive);
  if (slot->inserted[0] == '\0') {
    return {};
  }
  // A diskette taken out of its box on the host leaves the drive empty.
  std::string diskette = std::string(slot->hostPath) + "/" + slot->inserted;
  return isDirectory(diskette) ? diskette : std::string();
}

std::string insertedImage(int drive) {
  const DriveSlot* slot = driveSlot(drive);
  if (slot != nullptr && slot->diskImage) {
    return std::string(slot->hostPath) + "/" + slot->inserted;
  }
  if (slot == nullptr || slot->kind != DriveKind::diskette) {
    return {};
  }
  disketteInsertion(drive);
  if (!slot->insertedImage || slot->inserted[0] == '\0') {
    return {};
  }
  return std::string(slot->hostPath) + "/" + slot->inserted;
}

std::string volumeLabel(int drive) {
  std::string root = driveRootDirectory(drive);
  std::string label;
  for (char c : root.substr(root.rfind('/') + 1)) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (label.size() < 11 && byte < 0x80 &&
        (std::isalnum(byte) || std::strchr("!#$%&'()-@^_`{}~", c))) {
      label += static_cast<char>(std::toupper(byte));
    }
  }
  return label;
}

void initialiseDos(DosState& dos) {
  std::fill(std::begin(dos.diskette), std::end(dos.diskette), -1);
  const char* configured = std::getenv("KV_DRIVES");
  if (configured != nullptr && configured[0] != '\0') {
    if (auto error = DriveMap::parse(configured, dos)) {
      // A wrong map must stop the program before it draws anything.
      std::fprintf(stderr, "KV_DRIVES: bad entry \"%s\": %s\n", shownText(error->entry).c_str(),
                   error->reason.c_str());
      std::exit(kExitBadSetup);
    }
  } else {
    // Without its directory there is no C: to give; the host's root must not
    // stand in for it.
    char here[PATH_MAX];
    const char* current = ::getcwd(here, sizeof here);
    int error = errno;
    if (current == nullptr ||
        !DriveMap::setDefaults(dos, current, DriveMap::defaultDataDirectory())) {
      std::fprintf(stderr,
                   "KV_DRIVES is not set and the directory the program was started in is gone "
                   "or cannot be read (%s): there is no C: to give\n",
                   std::strerror(current == nullptr ? error : ENOENT));
      std::exit(kExitBadSetup);
    }
  }
  int start = 0;
  if (dos.drives['C' - 'A'].kind == DriveKind::hardDisk) {
    start = 'C' - 'A';
  } else {
    auto isHardDisk = [](const DriveSlot& slot) { return slot.kind == DriveKind::hardDisk; };
    auto isAny = [](const DriveSlot& slot) { return slot.kind != DriveKind::none; };
    const DriveSlot* first = std::find_if(std::begin(dos.drives), std::end(dos.drives), isHardDisk);
    if (first == std::end(dos.drives)) {
      first = std::find_if(std::begin(dos.drives), std::end(dos.drives), isAny);
    }
    start = first == std::end(dos.drives) ? 0 : static_cast<int>(first - std::begin(dos.drives));
  }
  dos.currentDrive = static_cast<std::uint8_t>(start + 1);
}

namespace {

// A fresh blank diskette in the box: a formatted image when the box holds
// images, else a directory. Its name, or empty when it could not be made.
std::string makeBlankDiskette(const DriveSlot& slot, const std::vector<std::string>& diskettes) {
  const std::string box = slot.hostPath;
  bool images = std::any_of(diskettes.begin(), diskettes.end(), [&box](const std::string& name) {
    return isImageName(name) && !isDirectory(box + "/" + name);
  });
  auto taken = [&diskettes](const std::string& name) {
    return std::any_of(diskettes.begin(), diskettes.end(), [&name](const std::string& other) {
      return strcasecmp(other.c_str(), name.c_str()) == 0 ||
             strcasecmp(other.c_str(), (name + ".img").c_str()) == 0;
    });
  };
  std::string name;
  for (int number = static_cast<int>(diskettes.size()) + 1;; ++number) {
    char candidate[16];
    std::snprintf(candidate, sizeof candidate, "DISK%02d", number);
    if (!taken(candidate)) {
      name = candidate;
      break;
    }
  }
  if (images) {
    name += ".img";
  }
  bool made = images ? FatVolume::format(box + "/" + name, slot.disketteKind)
                     : ::mkdir((box + "/" + name).c_str(), 0777) == 0;
  return made ? name : std::string();
}

// Makes a blank diskette and puts it in, as the one after the box's last.
void insertBlank(DosState& dos, int index) {
  DriveSlot& slot = dos.drives[index];
  const std::string box = slot.hostPath;
  std::vector<std::string> diskettes = listDiskettes(box);
  const std::string name = makeBlankDiskette(slot, diskettes);
  struct ::stat info {};
  if (name.empty() || ::stat((box + "/" + name).c_str(), &info) != 0) {
    insert(dos, index, {}, -1);
    return;
  }
  diskettes = listDiskettes(box);
  insert(dos, index, diskettes,
         static_cast<int>(std::lower_bound(diskettes.begin(), diskettes.end(), name) -
                          diskettes.begin()));
  slot.boxPosition = slot.boxCount;
  slot.insertedBlank = 1;
  slot.blankSeconds = info.st_mtim.tv_sec;
  slot.blankNanoseconds = info.st_mtim.tv_nsec;
}

// The blank diskette a change put in, when nothing has been written on it
// since: its host time stamp is the one it was made with.
bool untouchedBlank(const DriveSlot& slot) {
  struct ::stat info {};
  return slot.insertedBlank && slot.inserted[0] != '\0' &&
         ::stat((std::string(slot.hostPath) + "/" + slot.inserted).c_str(), &info) == 0 &&
         info.st_mtim.tv_sec == slot.blankSeconds && info.st_mtim.tv_nsec == slot.blankNanoseconds;
}

// Takes an untouched blank out of the box. A directory goes only while empty.
void discardBlank(const DriveSlot& slot) {
  const std::string path = std::string(slot.hostPath) + "/" + slot.inserted;
  if (slot.insertedImage) {
    ::unlink(path.c_str());
  } else {
    ::rmdir(path.c_str());
  }
}

}  // namespace

bool swapDiskette(int drive, DisketteTurn turn) {
  Machine::Lock lock(Machine::instance());
  const DriveSlot* slot = driveSlot(drive);
  if (slot == nullptr || slot->kind != DriveKind::diskette) {
    return false;
  }
  makeBoxIfDue(drive);
  DosState& dos = dosState();
  const int index = drive - 1;
  dos.currentDirectory[index][0] = '\0';
  if (slot->singleImage) {
    // The one image there is goes back in, as a diskette taken out and put back.
    insert(dos, index, {std::string(slot->inserted)}, 0);
    return true;
  }
  std::vector<std::string> diskettes = listDiskettes(slot->hostPath);
  const std::string current = slot->inserted;
  const int count = static_cast<int>(diskettes.size());
  if (untouchedBlank(*slot)) {
    // The blank stands after the box's last diskette; it is only kept while in.
    diskettes.erase(std::remove(diskettes.begin(), diskettes.end(), current), diskettes.end());
    if (diskettes.empty()) {
      // Nothing else to go round to: the same blank goes back in, still blank.
      insert(dos, index, {current}, 0);
      dos.drives[index].insertedBlank = 1;
      return true;
    }
    discardBlank(*slot);
    insert(dos, index, diskettes,
           turn == DisketteTurn::next ? 0 : static_cast<int>(diskettes.size()) - 1);
    return true;
  }
  // From the diskette in the drive, even if that one has left the box; an
  // empty drive gets the first (or the last).
  int position;
  if (turn == DisketteTurn::next) {
    position =
        current.empty()
            ? 0
            : static_cast<int>(std::upper_bound(diskettes.begin(), diskettes.end(), current) -
                               diskettes.begin());
  } else {
    position =
        current.empty()
            ? count - 1
            : static_cast<int>(std::lower_bound(diskettes.begin(), diskettes.end(), current) -
                               diskettes.begin()) -
                  1;
  }
  if (position < 0 || position >= count) {
    insertBlank(dos, index);
  } else {
    insert(dos, index, diskettes, position);
  }
  return true;
}

}  // namespace kv

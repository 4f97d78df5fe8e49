#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dosfs/fat_format.h"
#include "platform/dosfs/fat_volume.h"

namespace kv {

using namespace fat;

namespace {

// Calls visit(raw, slot) for each live short entry of a directory read, up to
// its end or until visit returns false.
template <typename Visit>
void visitLive(const std::vector<std::uint8_t>& bytes, std::size_t slots, Visit visit) {
  for (std::size_t i = 0; i < slots; ++i) {
    const std::uint8_t* raw = bytes.data() + i * kEntryBytes;
    if (raw[0] == 0) {
      break;  // the end of the directory
    }
    if (isLiveShortEntry(raw) && !visit(raw, i)) {
      break;
    }
  }
}

bool isFileOrDirectory(const std::uint8_t* raw) {
  return (raw[entryField::kAttributes] & kFatVolume) == 0;
}

}  // namespace

DosError FatVolume::readFromImage(std::uint16_t directory, Directory& out) const {
  out = Directory{};
  if (directory == kRootDirectory) {
    out.bytes.resize(std::size_t{layout_.rootEntries} * kEntryBytes);
    out.offsets.reserve(layout_.rootEntries);
    for (std::uint32_t i = 0; i < layout_.rootEntries; ++i) {
      out.offsets.push_back(layout_.rootOffset() + std::uint64_t{i} * kEntryBytes);
    }
    KV_RETURN_IF_ERROR(readAt(layout_.rootOffset(), out.bytes.data(), out.bytes.size()));
    applyHeld(out);
    return DosError::none;
  }
  KV_RETURN_IF_ERROR(chain(directory, out.clusters));
  std::uint32_t clusterBytes = layout_.clusterBytes();
  out.bytes.resize(out.clusters.size() * clusterBytes);
  KV_RETURN_IF_ERROR(transfer(out.clusters, 0, out.bytes.data(), out.bytes.size(), false));
  out.offsets.reserve(out.bytes.size() / kEntryBytes);
  for (std::uint16_t cluster : out.clusters) {
    const std::uint64_t start = clusterOffset(cluster);
    for (std::uint32_t at = 0; at < clusterBytes; at += kEntryBytes) {
      out.offsets.push_back(start + at);
    }
  }
  applyHeld(out);
  return DosError::none;
}

void FatVolume::applyHeld(std::uint64_t offset, std::uint8_t* raw) const {
  auto held = openFiles_->held.find(offset);
  if (held == openFiles_->held.end()) {
    return;
  }
  const std::array<std::uint8_t, kEntryBytes>& wanted = held->second.wanted;
  const std::array<std::uint8_t, kEntryBytes>& image = held->second.image;
  if (held->second.made) {
    if (std::memcmp(raw, image.data(), kEntryBytes) != 0) {
      openFiles_->held.erase(held);  // the slot is another's
      return;
    }
    std::memcpy(raw, wanted.data(), kEntryBytes);
    return;
  }
  if (!isLiveShortEntry(raw) || std::memcmp(raw, image.data(), entryField::kNameBytes) != 0 ||
      get16(raw + entryField::kFirstCluster) != get16(image.data() + entryField::kFirstCluster)) {
    openFiles_->held.erase(held);
    return;
  }
  // Other fields stay as the image has them.
  raw[entryField::kAttributes] = wanted[entryField::kAttributes];
  std::memcpy(raw + entryField::kTime, wanted.data() + entryField::kTime,
              kEntryBytes - entryField::kTime);
}

void FatVolume::applyHeld(Directory& read) const {
  for (auto each = openFiles_->held.begin(); each != openFiles_->held.end();) {
    std::uint64_t offset = (each++)->first;  // applying may forget it
    if (std::optional<std::size_t> slot = slotOf(read, offset)) {
      applyHeld(offset, read.bytes.data() + *slot * kEntryBytes);
    }
  }
}

void FatVolume::forgetHeld(std::uint64_t offset, std::size_t count) const {
  std::map<std::uint64_t, FatHeldEntry>& held = openFiles_->held;
  auto first = held.lower_bound(offset < kEntryBytes ? 0 : offset - kEntryBytes + 1);
  auto last = held.lower_bound(offset + count);
  held.erase(first, last);
}

DosError FatVolume::readDirectory(std::uint16_t directory, Directory& out) const {
  const Directory* view = nullptr;
  KV_RETURN_IF_ERROR(viewDirectory(directory, out, view));
  if (view != &out) {
    out = *view;
  }
  return DosError::none;
}

void FatVolume::followWrite(std::uint64_t offset, const std::uint8_t* bytes,
                            std::size_t count) const {
  // Copies what lands in the bytes of the directory from index at, which lie
  // at from in the image.
  auto copyInto = [&](Directory& directory, std::size_t at, std::uint64_t from,
                      std::uint64_t length) {
    std::uint64_t start = std::max(offset, from);
    std::uint64_t end = std::min(offset + count, from + length);
    if (start >= end) {
      return;
    }
    std::size_t firstSlot = (at + (start - from)) / kEntryBytes;
    std::size_t lastSlot = (at + (end - from) - 1) / kEntryBytes;
    std::vector<std::uint8_t> before(directory.bytes.begin() + firstSlot * kEntryBytes,
                                     directory.bytes.begin() + (lastSlot + 1) * kEntryBytes);
    std::memcpy(directory.bytes.data() + at + (start - from), bytes + (start - offset),
                end - start);
    for (std::size_t slot = firstSlot; slot <= lastSlot; ++slot) {
      followSlot(directory, slot, before.data() + (slot - firstSlot) * kEntryBytes);
    }
  };
  for (auto& [first, directory] : directories_) {
    if (first == kRootDirectory) {
      copyInto(directory, 0, layout_.rootOffset(), directory.bytes.size());
    }
    std::uint32_t clusterBytes = layout_.clusterBytes();
    for (std::size_t i = 0; i < directory.clusters.size(); ++i) {
      copyInto(directory, i * clusterBytes, clusterOffset(directory.clusters[i]), clusterBytes);
    }
  }
}

void FatVolume::followSlot(Directory& directory, std::size_t slot, const std::uint8_t* before) {
  const std::uint8_t* after = directory.bytes.data() + slot * kEntryBytes;
  std::shared_ptr<NameSlots>& names = directory.names;
  // The names hang on the name and the attributes alone, not on the sizes,
  // times and clusters a write changes.
  if (!names || std::memcmp(before, after, entryField::kAttributes + 1) == 0 || slot > names->end) {
    return;  // nothing to follow, or past the end, where nothing is seen
  }
  // What else a moved end brings to light or hides, and a name held twice,
  // are seldom: the names are made again then.
  std::size_t next = slot + 1;
  bool nextEnds = next == directory.offsets.size() || directory.bytes[next * kEntryBytes] == 0;
  bool endMoves = (before[0] == 0) != (after[0] == 0);
  if (names.use_count() > 1 || names->repeated || (endMoves && !(nextEnds && next >= names->end))) {
    names.reset();
    return;
  }
  if (endMoves) {
    names->end = after[0] == 0 ? slot : next;
  }
  if (isLiveShortEntry(before)) {
    if (isFileOrDirectory(before)) {
      names->files.erase(upperCase(decodeName(before)));
    } else {
      std::erase(names->others, slot);
    }
  }
  if (isLiveShortEntry(after)) {
    if (!isFileOrDirectory(after)) {
      names->others.push_back(slot);
    } else if (!names->files.emplace(upperCase(decodeName(after)), slot).second) {
      names.reset();
    }
  }
}

DosError FatVolume::viewDirectory(std::uint16_t directory, Directory& scratch,
                                  const Directory*& view) const {
  view = &scratch;
  if (keeping() && current_) {
    if (auto kept = directories_.find(directory); kept != directories_.end()) {
      view = &kept->second;
      return DosError::none;
    }
  }
  KV_RETURN_IF_ERROR(readFromImage(directory, scratch));
  if (keeping() && current_) {
    view = &(directories_[directory] = std::move(scratch));
  }
  return DosError::none;
}

const FatVolume::NameSlots& FatVolume::namesOf(const Directory& directory) {
  if (!directory.names) {
    auto names = std::make_shared<NameSlots>();
    names->end = directory.offsets.size();
    names->files.reserve(directory.offsets.size());
    for (std::size_t slot = 0; slot < directory.offsets.size(); ++slot) {
      const std::uint8_t* raw = directory.bytes.data() + slot * kEntryBytes;
      if (raw[0] == 0) {
        names->end = slot;
        break;
      }
      if (!isLiveShortEntry(raw)) {
        continue;
      }
      if (!isFileOrDirectory(raw)) {
        names->others.push_back(slot);
      } else if (!names->files.emplace(upperCase(decodeName(raw)), slot).second) {
        names->repeated = true;  // the first of a name counts
      }
    }
    directory.names = std::move(names);
  }
  return *directory.names;
}

DosError FatVolume::readEntry(std::uint64_t offset, std::uint8_t* raw) const {
  if (keeping() && current_) {
    auto copyFrom = [&](const Directory& directory) {
      std::optional<std::size_t> slot = slotOf(directory, offset);
      if (slot) {
        std::memcpy(raw, directory.bytes.data() + *slot * kEntryBytes, kEntryBytes);
      }
      return slot.has_value();
    };
    // The calls on one file ask for the same entry over and over.
    if (auto last = directories_.find(lastEntryDirectory_);
        last != directories_.end() && copyFrom(last->second)) {
      return DosError::none;
    }
    for (const auto& [first, directory] : directories_) {
      if (copyFrom(directory)) {
        lastEntryDirectory_ = first;
        return DosError::none;
      }
    }
  }
  KV_RETURN_IF_ERROR(readAt(offset, raw, kEntryBytes));
  applyHeld(offset, raw);
  return DosError::none;
}

std::optional<std::size_t> FatVolume::slotOf(const Directory& read, std::uint64_t offset) const {
  // Found by where the offset lies: in the root's sectors, or in one of the
  // directory's clusters.
  std::optional<std::size_t> index;
  if (read.clusters.empty() && offset >= layout_.rootOffset()) {
    index = static_cast<std::size_t>((offset - layout_.rootOffset()) / kEntryBytes);
  } else if (!read.clusters.empty() && offset >= layout_.dataOffset()) {
    std::uint64_t within = offset - layout_.dataOffset();
    std::uint64_t cluster = within / layout_.clusterBytes() + 2;
    auto found = std::find(read.clusters.begin(), read.clusters.end(), cluster);
    if (found != read.clusters.end()) {
      index = static_cast<std::size_t>(found - read.clusters.begin()) *
                  (layout_.clusterBytes() / kEntryBytes) +
              static_cast<std::size_t>(within % layout_.clusterBytes() / kEntryBytes);
    }
  }
  if (!index || *index >= read.offsets.size() || read.offsets[*index] != offset) {
    return std::nullopt;
  }
  return index;
}

std::vector<std::uint64_t> FatVolume::longNameOf(const Directory& read, std::size_t index) {
  // They carry the checksum of the short name they belong to.
  std::uint8_t checksum = shortNameChecksum(read.bytes.data() + index * kEntryBytes);
  std::vector<std::uint64_t> slots;
  for (std::size_t i = index; i > 0; --i) {
    const std::uint8_t* raw = read.bytes.data() + (i - 1) * kEntryBytes;
    if (raw[entryField::kAttributes] != kLongName || raw[0] == kDeleted || raw[0] == 0 ||
        raw[entryField::kLongNameChecksum] != checksum) {
      break;
    }
    slots.push_back(read.offsets[i - 1]);
    if ((raw[0] & 0x40) != 0) {
      break;  // the first of the name's entries
    }
  }
  return slots;
}

namespace {

// Whether a matcher matches one name only, the one its entry form reads as:
// the name a directory's names are kept by.
const std::string* onlyNameOf(const WildcardMatcher* matcher) {
  if (matcher == nullptr || !matcher->onlyName()) {
    return nullptr;
  }
  const std::string& name = *matcher->onlyName();
  std::array<char, 11> form = entryForm(name);
  return decodeName(reinterpret_cast<const std::uint8_t*>(form.data())) == name ? &name : nullptr;
}

}  // namespace

DosError FatVolume::list(std::uint16_t directory, std::vector<FatEntry>& entries,
                         const WildcardMatcher* matcher) {
  entries.clear();
  KV_RETURN_IF_ERROR(load());
  Directory scratch;
  const Directory* read = nullptr;
  KV_RETURN_IF_ERROR(viewDirectory(directory, scratch, read));
  auto entryAt = [read](std::size_t slot) {
    return decodeEntry(read->bytes.data() + slot * kEntryBytes, read->offsets[slot]);
  };
  // A name without wild cards in a kept directory is looked up: a copy asks
  // for each of its targets so.
  const std::string* only = onlyNameOf(matcher);
  if (only != nullptr && read != &scratch && !namesOf(*read).repeated) {
    const NameSlots& names = namesOf(*read);
    std::vector<std::size_t> slots;
    if (auto file = names.files.find(*only); file != names.files.end()) {
      slots.push_back(file->second);
    }
    for (std::size_t slot : names.others) {
      if (matcher->matchesForm(matchedForm(read->bytes.data() + slot * kEntryBytes))) {
        slots.push_back(slot);
      }
    }
    std::sort(slots.begin(), slots.end());
    for (std::size_t slot : slots) {
      entries.push_back(entryAt(slot));
    }
    return DosError::none;
  }
  entries.reserve(read->offsets.size());
  visitLive(read->bytes, read->offsets.size(), [&](const std::uint8_t* raw, std::size_t slot) {
    if (matcher == nullptr || matcher->matchesForm(matchedForm(raw))) {
      entries.push_back(entryAt(slot));
    }
    return true;
  });
  return DosError::none;
}

DosError FatVolume::find(std::uint16_t directory, const std::string& name,
                         std::optional<FatEntry>& found) {
  found.reset();
  KV_RETURN_IF_ERROR(load());
  Directory scratch;
  const Directory* read = nullptr;
  KV_RETURN_IF_ERROR(viewDirectory(directory, scratch, read));
  std::optional<std::size_t> at;
  if (read != &scratch) {
    // A kept directory is asked for one name after another (a copy of a
    // whole directory asks for each), so its names are looked up.
    const NameSlots& names = namesOf(*read);
    if (auto slot = names.files.find(name); slot != names.files.end()) {
      at = slot->second;
    }
  } else {
    visitLive(read->bytes, read->offsets.size(), [&](const std::uint8_t* raw, std::size_t slot) {
      if (isFileOrDirectory(raw) && namedAs(raw, name)) {
        at = slot;
      }
      return !at;
    });
  }
  if (at) {
    found = decodeEntry(read->bytes.data() + *at * kEntryBytes, read->offsets[*at]);
  }
  return DosError::none;
}

DosError FatVolume::volumeLabel(std::optional<FatEntry>& label) {
  label.reset();
  std::vector<FatEntry> entries;
  KV_RETURN_IF_ERROR(list(kRootDirectory, entries));
  for (FatEntry& entry : entries) {
    if ((entry.attributes & kFatVolume) != 0) {
      label = std::move(entry);
      break;
    }
  }
  return DosError::none;
}

DosError FatVolume::fileEntry(std::uint64_t offset, FatEntry& entry, bool named) {
  std::uint8_t raw[kEntryBytes];
  if (offset < layout_.rootOffset() || offset % kEntryBytes != 0) {
    return kDamagedImage;
  }
  KV_RETURN_IF_ERROR(readEntry(offset, raw));
  if (!isLiveShortEntry(raw)) {
    return DosError::fileNotFound;  // removed meanwhile
  }
  entry = decodeEntry(raw, offset, named);
  if (entry.firstCluster != 0 && !inRange(entry.firstCluster)) {
    return kDamagedImage;
  }
  return DosError::none;
}

DosError FatVolume::storeEntry(const FatEntry& entry, bool mayHold) {
  std::uint8_t raw[kEntryBytes];
  KV_RETURN_IF_ERROR(readEntry(entry.offset, raw));
  std::vector<std::shared_ptr<FatFile>> holding =
      openFilesOf(decodeEntry(raw, entry.offset, false));
  auto held = openFiles_->held.find(entry.offset);
  // Before anything is held back for it, the entry read is the image's.
  FatHeldEntry kept;
  if (held != openFiles_->held.end()) {
    kept = held->second;
  } else {
    std::memcpy(kept.image.data(), raw, sizeof raw);
  }
  std::uint16_t imageCluster = kept.made ? 0 : get16(kept.image.data() + entryField::kFirstCluster);
  raw[entryField::kAttributes] = entry.attributes;
  put16(raw + entryField::kTime, entry.time);
  put16(raw + entryField::kDate, entry.date);
  put16(raw + entryField::kFirstCluster, entry.firstCluster);
  put32(raw + entryField::kSize, entry.size);
  if (mayHold && imageCluster != 0) {
    // The image's entry reaches the file's chain: it must still tell its length.
    std::vector<std::uint16_t> clusters;
    KV_RETURN_IF_ERROR(chain(imageCluster, clusters));
    std::uint64_t clusterBytes = layout_.clusterBytes();
    std::uint64_t imageSize = get32(kept.image.data() + entryField::kSize);
    mayHold = entry.firstCluster == imageCluster &&
              clusters.size() == (imageSize + clusterBytes - 1) / clusterBytes;
  }
  if (mayHold) {
    KV_RETURN_IF_ERROR(writeRefusal());
    holdBack(entry.offset, raw, kept);
  } else {
    KV_RETURN_IF_ERROR(writeAt(entry.offset, raw, sizeof raw));
  }
  for (const std::shared_ptr<FatFile>& file : holding) {
    file->firstCluster_ = entry.firstCluster;
  }
  return DosError::none;
}

void FatVolume::holdBack(std::uint64_t offset, const std::uint8_t* raw, FatHeldEntry held) {
  std::memcpy(held.wanted.data(), raw, kEntryBytes);
  openFiles_->held[offset] = held;
  // What this process reads follows at once.
  readAhead_.clear();
  if (keeping()) {
    followWrite(offset, raw, kEntryBytes);
    seenChanges_ = ++*changes_;
  }
}

DosError FatVolume::writeHeldMade() {
  std::vector<std::uint64_t> made;
  for (const auto& [offset, held] : openFiles_->held) {
    if (held.made) {
      made.push_back(offset);
    }
  }
  for (std::uint64_t at : made) {
    std::uint8_t raw[kEntryBytes];
    KV_RETURN_IF_ERROR(readEntry(at, raw));
    if (openFiles_->held.contains(at)) {
      KV_RETURN_IF_ERROR(writeAt(at, raw, sizeof raw));
    }
  }
  return DosError::none;
}

DosError FatVolume::freeSlot(std::uint16_t directory, std::uint64_t& offset,
                             std::uint32_t spareClusters) {
  Directory scratch;
  const Directory* read = nullptr;
  KV_RETURN_IF_ERROR(viewDirectory(directory, scratch, read));
  for (std::size_t i = 0; i < read->offsets.size(); ++i) {
    std::uint8_t first = read->bytes[i * kEntryBytes];
    if (first == kDeleted || first == 0) {
      if (first == 0 && i + 1 < read->offsets.size() && read->bytes[(i + 1) * kEntryBytes] != 0) {
        // What lies past the end mark must not come to light behind the new entry.
        const std::uint8_t end = 0;
        KV_RETURN_IF_ERROR(writeAt(read->offsets[i + 1], &end, 1));
      }
      offset = read->offsets[i];
      endOpenFiles(offset);  // what they held is gone, whoever removed it
      return writeHeldMade();
    }
  }
  if (directory == kRootDirectory) {
    return DosError::accessDenied;  // DOS's answer for a full root directory
  }
  // The directory's chain changes below, and a kept one is read again.
  const std::uint16_t last = read->clusters.back();
  std::vector<std::uint16_t> grown = takeFree(1, last);
  if (grown.empty() || freeCount_ < 1 + spareClusters) {
    return DosError::accessDenied;
  }
  // The new cluster is zeroed before the chain reaches it.
  std::vector<std::uint8_t> zeros(layout_.clusterBytes(), 0);
  KV_RETURN_IF_ERROR(writeAt(clusterOffset(grown[0]), zeros.data(), zeros.size()));
  link(grown[0], kEndOfChain);
  link(last, grown[0]);
  KV_RETURN_IF_ERROR(flushFat());
  offset = clusterOffset(grown[0]);
  endOpenFiles(offset);
  return writeHeldMade();
}

}  // namespace kv

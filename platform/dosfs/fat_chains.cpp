#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/host_io.h"
#include "platform/dosfs/fat_format.h"
#include "platform/dosfs/fat_volume.h"

namespace kv {

using namespace fat;

namespace {

constexpr std::size_t kTransferChunk = 64 * 1024;
// The most bytes one write of the FAT copies may span: the host copies about
// that many in the time a second write takes.
constexpr std::size_t kOneFatWrite = 8 * 1024;
// Small reads of the data area, one after another, are served from one read
// of this many bytes: a copy of many small files laid out in a row reads the
// image in few calls.
constexpr std::size_t kReadAhead = 64 * 1024;
// Larger reads cost more in the copy out of the bytes read ahead than a call saves.
constexpr std::size_t kSmallRead = 8 * 1024;

}  // namespace

DosError FatVolume::writeRefusal() const {
  if (damaged_) {
    return DosError::writeProtect;
  }
  return writable_ ? DosError::none : DosError::accessDenied;
}

DosError FatVolume::readAt(std::uint64_t offset, void* buffer, std::size_t count) const {
  if (offset + count > layout_.bytes()) {
    return kDamagedImage;
  }
  if (!readAllAt(descriptor_, buffer, count, static_cast<off_t>(base_ + offset))) {
    return DosError::notReady;  // the image shrank on the host
  }
  return DosError::none;
}

DosError FatVolume::writeAt(std::uint64_t offset, const void* buffer, std::size_t count) const {
  // Never past the file system's last sector, nor into the boot sector.
  if (offset < layout_.fatOffset() || offset + count > layout_.bytes()) {
    return kDamagedImage;
  }
  KV_RETURN_IF_ERROR(writeRefusal());
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  if (!writeAllAt(descriptor_, bytes, count, static_cast<off_t>(base_ + offset))) {
    current_ = false;  // what is kept may be ahead of the image now
    return DosError::accessDenied;
  }
  readAhead_.clear();
  forgetHeld(offset, count);
  if (keeping()) {
    followWrite(offset, bytes, count);
    seenChanges_ = ++*changes_;
  }
  return DosError::none;
}

DosError FatVolume::readData(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) const {
  // Only while the image is held: nobody else writes it then.
  if (!keeping() || !current_ || count > kSmallRead) {
    return readAt(offset, bytes, count);
  }
  if (offset + count > layout_.bytes()) {
    return kDamagedImage;
  }
  // Read ahead only where a read follows the last (past the rest of its
  // cluster at most), as a copy of files laid out one after another reads.
  bool following = offset >= lastReadEnd_ && offset - lastReadEnd_ <= layout_.clusterBytes();
  lastReadEnd_ = offset + count;
  bool held = !readAhead_.empty() && offset >= readAheadOffset_ &&
              offset + count <= readAheadOffset_ + readAhead_.size();
  if (!held && !following) {
    return readAt(offset, bytes, count);
  }
  if (!held) {
    readAhead_.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadAhead, layout_.bytes() - offset)));
    if (DosError error = readAt(offset, readAhead_.data(), readAhead_.size());
        error != DosError::none) {
      readAhead_.clear();
      return error;
    }
    readAheadOffset_ = offset;
  }
  std::memcpy(bytes, readAhead_.data() + (offset - readAheadOffset_), count);
  return DosError::none;
}

void FatVolume::keepWhileHeld(std::uint32_t* changes) {
  if (changes != changes_) {
    changes_ = changes;
    current_ = false;
  }
}

DosError FatVolume::load() {
  if (current_ && keeping() && *changes_ == seenChanges_) {
    return DosError::none;
  }
  current_ = false;
  directories_.clear();
  readAhead_.clear();
  struct ::stat info {};
  if (::fstat(descriptor_, &info) != 0 ||
      static_cast<std::uint64_t>(info.st_size) < base_ + layout_.bytes()) {
    return DosError::notReady;
  }
  return readFat();
}

DosError FatVolume::readFat() {
  // Every copy, the first of which is the one read.
  fat_.resize(std::size_t{layout_.fatCount} * fatCopyBytes());
  dirtyFrom_ = dirtyTo_ = 0;
  KV_RETURN_IF_ERROR(readAt(layout_.fatOffset(), fat_.data(), fat_.size()));
  freeCount_ = countFree();
  lowestFree_ = 2;
  skipUsed();
  if (keeping()) {
    seenChanges_ = *changes_;
    current_ = true;
  }
  return DosError::none;
}

DosError FatVolume::flushFat() {
  if (dirtyTo_ <= dirtyFrom_) {
    return DosError::none;
  }
  std::size_t sector = layout_.bytesPerSector;
  std::size_t copyBytes = fatCopyBytes();
  std::size_t from = dirtyFrom_ / sector * sector;
  std::size_t to = std::min(copyBytes, (dirtyTo_ + sector - 1) / sector * sector);
  for (std::uint32_t copy = 1; copy < layout_.fatCount; ++copy) {
    std::memcpy(fat_.data() + copy * copyBytes + from, fat_.data() + from, to - from);
  }
  // Copies close together go in one write, the bytes between them as they
  // stand on the image. It runs from the first copy on, so a process stopped
  // within it has changed the first copy before the others, as apart.
  std::size_t span = (layout_.fatCount - 1u) * copyBytes + (to - from);
  if (span <= kOneFatWrite) {
    KV_RETURN_IF_ERROR(writeAt(layout_.fatOffset() + from, fat_.data() + from, span));
  } else {
    for (std::uint32_t copy = 0; copy < layout_.fatCount; ++copy) {
      std::size_t at = copy * copyBytes + from;
      KV_RETURN_IF_ERROR(writeAt(layout_.fatOffset() + at, fat_.data() + at, to - from));
    }
  }
  dirtyFrom_ = dirtyTo_ = 0;
  return DosError::none;
}

std::uint16_t FatVolume::next(std::uint16_t cluster) const {
  return fatEntry(fat_.data(), layout_.fat16, cluster);
}

void FatVolume::link(std::uint16_t cluster, std::uint16_t value) {
  std::uint16_t before = next(cluster);
  freeCount_ += (before != 0 && value == 0) ? 1 : 0;
  freeCount_ -= (before == 0 && value != 0) ? 1 : 0;
  // A kept directory whose chain changes is read again; a free cluster is in
  // no chain.
  if (before != 0) {
    std::erase_if(directories_, [cluster](const auto& each) {
      const std::vector<std::uint16_t>& clusters = each.second.clusters;
      return std::find(clusters.begin(), clusters.end(), cluster) != clusters.end();
    });
  }
  std::size_t at = layout_.fat16 ? 2u * cluster : cluster + cluster / 2u;
  if (layout_.fat16) {
    put16(fat_.data() + at, value);
  } else {
    std::uint16_t pair = get16(fat_.data() + at);
    pair = (cluster & 1) != 0 ? static_cast<std::uint16_t>((pair & 0x000F) | (value << 4))
                              : static_cast<std::uint16_t>((pair & 0xF000) | (value & 0xFFF));
    put16(fat_.data() + at, pair);
  }
  if (value == 0) {
    lowestFree_ = std::min<std::uint32_t>(lowestFree_, cluster);
  } else if (cluster == lowestFree_) {
    // All below stay in use; a used one past it is passed over as any other.
    ++lowestFree_;
  }
  if (dirtyTo_ <= dirtyFrom_) {
    dirtyFrom_ = at;
    dirtyTo_ = at + 2;
  } else {
    dirtyFrom_ = std::min(dirtyFrom_, at);
    dirtyTo_ = std::max(dirtyTo_, at + 2);
  }
}

DosError FatVolume::chain(std::uint16_t first, std::vector<std::uint16_t>& clusters) const {
  clusters.clear();
  if (first == 0) {
    return DosError::none;
  }
  std::uint32_t limit = clusterCount_;
  for (std::uint16_t cluster = first; cluster < kFirstEndMark; cluster = next(cluster)) {
    // A cluster out of range, free or bad in a chain, or more than the disk holds (a loop).
    if (!inRange(cluster) || clusters.size() >= limit) {
      return kDamagedImage;
    }
    clusters.push_back(cluster);
  }
  return DosError::none;
}

std::uint32_t FatVolume::countFree() const {
  std::uint32_t count = 0;
  const std::uint32_t end = clusterCount_ + 2;
  if (layout_.fat16) {
    // Whole 16-bit entries: the host counts many at a step.
    for (std::uint32_t cluster = 2; cluster < end; ++cluster) {
      count += get16(fat_.data() + 2u * cluster) == 0 ? 1 : 0;
    }
    return count;
  }
  for (std::uint32_t cluster = 2; cluster < end; ++cluster) {
    count += fatEntry(fat_.data(), false, static_cast<std::uint16_t>(cluster)) == 0 ? 1 : 0;
  }
  return count;
}

void FatVolume::skipUsed() {
  while (inRange(lowestFree_) &&
         fatEntry(fat_.data(), layout_.fat16, static_cast<std::uint16_t>(lowestFree_)) != 0) {
    ++lowestFree_;
  }
}

std::vector<std::uint16_t> FatVolume::takeFree(std::uint32_t count, std::uint16_t after) const {
  std::vector<std::uint16_t> found;
  std::uint32_t total = clusterCount_;
  found.reserve(std::min(count, total));
  std::uint32_t start = inRange(after) ? after + 1u - 2u : 0;
  for (std::uint32_t step = 0; step < total && found.size() < count; ++step) {
    std::uint32_t index = (start + step) % total;
    // Those below the lowest free cluster are all in use.
    if (index + 2 < lowestFree_) {
      std::uint32_t skip = std::min(lowestFree_ - 2 - index, total - step);
      step += skip - 1;
      continue;
    }
    auto cluster = static_cast<std::uint16_t>(index + 2);
    if (fatEntry(fat_.data(), layout_.fat16, cluster) == 0) {
      found.push_back(cluster);
    }
  }
  return found;
}

std::uint64_t FatVolume::clusterOffset(std::uint16_t cluster) const {
  return layout_.dataOffset() + std::uint64_t{cluster - 2u} * layout_.clusterBytes();
}

DosError FatVolume::transfer(const std::vector<std::uint16_t>& clusters, std::uint64_t position,
                             std::uint8_t* bytes, std::size_t count, bool writing) const {
  std::uint32_t clusterBytes = layout_.clusterBytes();
  for (std::size_t done = 0; done < count;) {
    std::size_t index = static_cast<std::size_t>((position + done) / clusterBytes);
    std::size_t within = static_cast<std::size_t>((position + done) % clusterBytes);
    if (index >= clusters.size()) {
      return kDamagedImage;  // the chain is shorter than the size says
    }
    // Runs of neighbouring clusters go in one transfer.
    std::size_t last = index;
    std::size_t run = clusterBytes - within;
    while (done + run < count && last + 1 < clusters.size() &&
           clusters[last + 1] == clusters[last] + 1) {
      ++last;
      run += clusterBytes;
    }
    std::size_t length = std::min(run, count - done);
    std::uint64_t offset = clusterOffset(clusters[index]) + within;
    DosError error =
        writing ? writeAt(offset, bytes + done, length) : readData(offset, bytes + done, length);
    if (error != DosError::none) {
      return error;
    }
    done += length;
  }
  return DosError::none;
}

DosError FatVolume::zero(const std::vector<std::uint16_t>& clusters, std::uint64_t from,
                         std::uint64_t to) {
  std::vector<std::uint8_t> zeros(
      static_cast<std::size_t>(std::min<std::uint64_t>(to - from, kTransferChunk)), 0);
  for (std::uint64_t at = from; at < to; at += zeros.size()) {
    std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(to - at, zeros.size()));
    KV_RETURN_IF_ERROR(transfer(clusters, at, zeros.data(), length, true));
  }
  return DosError::none;
}

}  // namespace kv

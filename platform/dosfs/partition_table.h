// Where a hard-disk image keeps its DOS volume: a partition of its master
// boot record, or the whole file when it is one FAT volume without a table.
#pragma once

#include <optional>
#include <string>

#include "platform/dosfs/fat_volume.h"

namespace kv {

// The volume of the N-th DOS partition (FAT12 or FAT16: types 01h, 04h, 06h
// and 0Eh; from 1, the primary partitions in the table's order, then the
// logical drives of an extended partition, 05h or 0Fh; 0 for the first there
// is) of the image file; nothing, with the reason in words, when it has none
// such.
std::optional<FatVolumePlace> findDiskVolume(const std::string& imagePath, int partition,
                                             std::string& reason);

}  // namespace kv

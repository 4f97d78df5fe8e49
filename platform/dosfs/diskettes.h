// Diskette drives and their boxes of diskettes.
#pragma once

namespace kv {

// Takes the diskette out of drive (1 = A) and puts in the next one of its box,
// making a new blank one after the last. False when the drive is no diskette drive.
bool swapDiskette(int drive);

}  // namespace kv

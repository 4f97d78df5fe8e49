// Diskette drives and their boxes of diskettes.
#pragma once

namespace kv {

// Which way through the box a change goes: the box's diskettes in name order,
// then one new blank diskette, then round to the first again.
enum class DisketteTurn { next, previous };

// Takes the diskette out of drive (1 = A) and puts in the next (or the
// previous) one of its box; a blank diskette a change made and nothing was
// written on leaves the box as it comes out. False when the drive is no
// diskette drive.
bool swapDiskette(int drive, DisketteTurn turn = DisketteTurn::next);

}  // namespace kv

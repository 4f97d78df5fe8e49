// A diskette is in one drive of one machine at a time. The machine holds an
// image file or a box's diskette directory by a host lock (flock) on one open
// description, which the processes of the machine share: each inherits the
// descriptor from the process that started it, and the machine's table of
// held diskettes names it. The lock ends with the last process holding the
// description, however it ends. Other programs that lock the file the same
// way (mtools where it locks) are kept out as another machine is.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace kv {

class DisketteHold {
 public:
  // Takes the diskette at path for this machine: exclusively when it may be
  // written, else shared with others that only read it. Null when another
  // machine or program has it. Callers hold the machine lock.
  static std::shared_ptr<DisketteHold> take(const std::string& path, bool exclusive);

  ~DisketteHold();
  DisketteHold(const DisketteHold&) = delete;
  DisketteHold& operator=(const DisketteHold&) = delete;

  // Lets others read it too, as nothing will be written; false when someone
  // took it meanwhile (the change is no atomic one on the host).
  bool share();
  bool exclusive() const { return exclusive_; }
  // The machine's count of writes to the diskette, in the machine's table;
  // null when the table had no room for it. Callers hold the machine lock.
  std::uint32_t* changes() const;

 private:
  DisketteHold(int descriptor, bool owned, bool exclusive, dev_t device, ino_t inode);

  int descriptor_;
  bool owned_;  // taken by this process, not inherited
  bool exclusive_;
  dev_t device_;
  ino_t inode_;
};

// The descriptors this process holds diskettes by: the programs it starts keep them.
std::vector<int> heldDisketteDescriptors();

}  // namespace kv

// What the host changes in the directories this process looks at, as the host
// tells it: each change names the directory's watch and the entry changed.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/host_io.h"

namespace kv {

class DirectoryWatch {
 public:
  // Told of each change: the directory's watch (-1 when news were lost and
  // anything may have changed), the entry's host name ("" the directory itself)
  // and whether only an entry's contents or attributes changed.
  using Listener = void (*)(int watch, const std::string& name, bool contentsOnly);

  static DirectoryWatch& instance();
  ~DirectoryWatch();

  // A watch for the directory, or -1 when the host cannot watch it. One
  // directory added twice has one watch, kept until both have released it.
  int add(const std::string& path);
  // A watch that hears of changes of names alone, not of the details of the
  // entries: the machine's own writes into the directory then cost no news.
  int addForNames(const std::string& path);
  // Widens the watch of the directory at the path to the details of its
  // entries; false when the path names another directory now.
  bool watchDetails(const std::string& path, int watch);
  // A watch that hears of the directory's own move or removal, at least.
  int addForMoves(const std::string& path);
  void release(int watch);
  // Whether this process holds a watch: one more adds little to what its end costs.
  bool watching() const { return opened_ && !forked_ && !users_.empty(); }
  // Each listener is told of every change from then on.
  void listen(Listener listener);
  // Tells the listeners the news that has come in.
  void collect();

  // While one is held the news is collected once: a DOS call that looks at
  // many directories asks the host once, and hears of its own changes at
  // the next call.
  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
  };

 private:
  DirectoryWatch() = default;
  // A process made by fork gets a watch of its own, so it never takes the news
  // meant for its parent; what the parent learnt counts as lost.
  bool ownedHere();
  void tell(int watch, const std::string& name, bool contentsOnly);
  int addWith(const std::string& path, std::uint32_t changes);

  bool opened_ = false;
  bool forked_ = false;
  int batches_ = 0;
  bool collectedInBatch_ = false;  // this is a copy made by fork since the watch was made
  FileDescriptor descriptor_;
  std::unordered_map<int, int> users_;  // by watch
  std::vector<Listener> listeners_;
};

}  // namespace kv

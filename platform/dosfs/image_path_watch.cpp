#include "platform/dosfs/image_path_watch.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>

#include "platform/dosfs/directory_watch.h"

namespace kv {

namespace {

std::vector<ImagePathWatch*>& liveWatches() {
  static auto& live = *new std::vector<ImagePathWatch*>;
  return live;
}

bool ending = false;  // the process is ending: the host's watch may be gone already

}  // namespace

ImagePathWatch::ImagePathWatch(const std::string& path) {
  std::size_t slash = path.rfind('/');
  directory_ = slash == 0 ? "/" : path.substr(0, slash);
  name_ = path.substr(slash + 1);
  liveWatches().push_back(this);
}

ImagePathWatch::~ImagePathWatch() {
  release();
  std::erase(liveWatches(), this);
}

void ImagePathWatch::release() {
  quiet_ = false;
  if (!ending) {
    for (int watch : watches_) {
      DirectoryWatch::instance().release(watch);
    }
  }
  watches_.clear();
}

void ImagePathWatch::forgetAll() {
  for (ImagePathWatch* each : liveWatches()) {
    each->watches_.clear();
    each->quiet_ = false;
  }
}

bool ImagePathWatch::start() {
  release();
  if (ending) {
    return false;
  }
  DirectoryWatch& host = DirectoryWatch::instance();
  static const bool toldOfEnds = [] {
    // Told after the host's watch was made, so told before it goes at the end.
    std::atexit([] {
      ending = true;
      forgetAll();
    });
    // The watches of a copy made by fork are its parent's: its own are made afresh.
    ::pthread_atfork(nullptr, nullptr, forgetAll);
    return true;
  }();
  (void)toldOfEnds;
  host.listen(hear);
  watches_.push_back(host.addForNames(directory_));
  for (std::string above = directory_; above != "/" && watches_.back() >= 0;) {
    std::size_t slash = above.rfind('/');
    above = slash == 0 ? "/" : above.substr(0, slash);
    watches_.push_back(host.addForMoves(above));
  }
  if (watches_.back() < 0) {
    watches_.pop_back();
    release();
    return false;
  }
  quiet_ = true;
  return true;
}

bool ImagePathWatch::quiet() {
  if (!quiet_) {
    return false;
  }
  DirectoryWatch::instance().collect();
  return quiet_;
}

void ImagePathWatch::hear(int watch, const std::string& name, bool contentsOnly) {
  for (ImagePathWatch* each : liveWatches()) {
    const std::vector<int>& watches = each->watches_;
    if (watch < 0) {
      each->quiet_ = false;  // news lost: anything may have changed
    } else if (!contentsOnly && !watches.empty()) {
      // The file's own name, or a directory on the way moved or removed.
      bool named = watch == watches.front() && name == each->name_;
      bool moved =
          name.empty() && std::find(watches.begin(), watches.end(), watch) != watches.end();
      if (named || moved) {
        each->quiet_ = false;
      }
    }
  }
}

}  // namespace kv

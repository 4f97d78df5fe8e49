// Whether a host path still names the file it named at the last look, as
// the host's watches tell: one on the file's name in its directory, one on
// each directory above it for its move or removal. While they bring no news
// nothing can have put another file at the path, and a look at the path need
// not ask the host again. (A file system mounted over one of the directories
// meanwhile brings none.)
#pragma once

#include <string>
#include <vector>

namespace kv {

class ImagePathWatch {
 public:
  // A path as the host resolved it: absolute, through no links.
  explicit ImagePathWatch(const std::string& path);
  ~ImagePathWatch();
  ImagePathWatch(const ImagePathWatch&) = delete;
  ImagePathWatch& operator=(const ImagePathWatch&) = delete;

  // Watches the path afresh; the look at what it names comes right after.
  // False when the host cannot watch it.
  bool start();
  // True while watched and no news of the path has come since start.
  bool quiet();

 private:
  static void hear(int watch, const std::string& name, bool contentsOnly);
  static void forgetAll();
  void release();

  std::string directory_;
  std::string name_;
  std::vector<int> watches_;  // the directory's first, then those above it
  bool quiet_ = false;
};

}  // namespace kv

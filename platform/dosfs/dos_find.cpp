// Find-first and find-next over the drives, with the search kept per process
// and named from the find_t's reserved bytes, so searches can interleave.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/dos.h"
#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/dos_process.h"
#include "platform/dosfs/drive.h"

namespace kv {

namespace {

struct Search {
  std::vector<dos::find_t> results;
  std::size_t next = 0;
  const dos::find_t* area = nullptr;  // where it was started
};

constexpr std::size_t kIdOffset = 13;
constexpr char kMarker[] = "KVFS";
constexpr std::size_t kMarkerOffset = 17;

// DOS kept a search's state in the program's own transfer area, so a program
// may leave any number open. A search is kept until it has given its last
// entry or another search is started over the area holding it: one that can
// no longer go on. A program that walks a tree keeps one area a level.
class Searches {
 public:
  static Searches& instance() {
    static Searches searches;
    return searches;
  }

  // Starts one in the area, in place of the one it held.
  std::uint32_t start(const dos::find_t* area, Search search) {
    if (auto held = byArea_.find(area); held != byArea_.end()) {
      byId_.erase(held->second);
    }
    search.area = area;
    std::uint32_t id = ++counter_;
    byId_.emplace(id, std::move(search));
    byArea_[area] = id;
    return id;
  }
  Search* find(std::uint32_t id) {
    auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : &found->second;
  }
  void drop(std::uint32_t id) {
    auto found = byId_.find(id);
    if (found == byId_.end()) {
      return;
    }
    if (auto held = byArea_.find(found->second.area); held != byArea_.end() && held->second == id) {
      byArea_.erase(held);
    }
    byId_.erase(found);
  }
  void clear() {
    byId_.clear();
    byArea_.clear();
  }

 private:
  std::uint32_t counter_ = 0;
  std::unordered_map<std::uint32_t, Search> byId_;
  std::unordered_map<const dos::find_t*, std::uint32_t> byArea_;
};

dos::find_t resultFor(const DriveEntry& entry) {
  dos::find_t result{};
  result.attrib = static_cast<char>(entry.attributes);
  result.wr_date = entry.stamp.date;
  result.wr_time = entry.stamp.time;
  result.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.size, 0xFFFFFFFFu));
  std::strncpy(result.name, entry.dosName.c_str(), sizeof result.name - 1);
  return result;
}

void nameSearch(dos::find_t& result, std::uint32_t id, int drive) {
  std::memset(result.reserved, 0, sizeof result.reserved);
  result.reserved[0] = static_cast<char>(drive);
  std::memcpy(result.reserved + kIdOffset, &id, sizeof id);
  std::memcpy(result.reserved + kMarkerOffset, kMarker, 4);
}

// The id of the search a find_t carries, 0 when it carries none.
std::uint32_t searchIdOf(const dos::find_t& result) {
  if (std::memcmp(result.reserved + kMarkerOffset, kMarker, 4) != 0) {
    return 0;
  }
  std::uint32_t id = 0;
  std::memcpy(&id, result.reserved + kIdOffset, sizeof id);
  return id;
}

// Gives the next result; a search that has given its last is dropped.
void deliver(std::uint32_t id, Search& search, dos::find_t& result, int drive) {
  result = search.results[search.next++];
  nameSearch(result, id, drive);
  if (search.next == search.results.size()) {
    Searches::instance().drop(id);
  }
}

}  // namespace

void forgetAllSearches() { Searches::instance().clear(); }

}  // namespace kv

namespace dos {

unsigned _dos_findfirst(const char* path, unsigned attrib, struct find_t* result) {
  using namespace kv;
  int number = 0;
  std::vector<DriveEntry> entries;
  DosError error = onDriveOf(path, true, [&](Drive& drive, const DosPath& parsed) {
    settleFileBuffers();  // the sizes shown are what the programs wrote
    number = parsed.drive;
    return drive.find(parsed, attrib & 0xFFFF, entries);
  });
  const unsigned required = (attrib >> 8) & 0xFF;
  if (error == DosError::fileNotFound) {
    error = DosError::noMoreFiles;
  }
  if (error != DosError::none) {
    return reportDosError(error);
  }
  Search search;
  for (const DriveEntry& entry : entries) {
    if ((entry.attributes & required) == required) {
      search.results.push_back(resultFor(entry));
    }
  }
  if (search.results.empty()) {
    return reportDosError(DosError::noMoreFiles);
  }
  std::uint32_t id = Searches::instance().start(result, std::move(search));
  deliver(id, *Searches::instance().find(id), *result, number);
  return 0;
}

unsigned _dos_findnext(struct find_t* result) {
  using namespace kv;
  std::uint32_t id = searchIdOf(*result);
  Search* search = Searches::instance().find(id);
  if (search == nullptr) {
    return reportDosError(DosError::noMoreFiles);
  }
  deliver(id, *search, *result, static_cast<unsigned char>(result->reserved[0]));
  return 0;
}

struct find_t* _dos_getdta() {
  static find_t transferArea{};
  return &transferArea;
}

}  // namespace dos

// Find-first and find-next over the drives, with the search kept per process
// and named from the find_t's reserved bytes, so searches can interleave.
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/core/machine.h"
#include "platform/dos.h"
#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/dos_names.h"
#include "platform/dosfs/dos_process.h"
#include "platform/dosfs/drive_map.h"
#include "platform/dosfs/host_path_resolver.h"

namespace kv {

namespace {

struct Search {
  std::uint32_t id = 0;
  std::vector<dos::find_t> results;
  std::size_t next = 0;
};

constexpr std::size_t kKeptSearches = 64;  // DOS programs never close a search
constexpr std::size_t kIdOffset = 13;
constexpr char kMarker[] = "KVFS";
constexpr std::size_t kMarkerOffset = 17;

std::deque<Search>& searches() {
  static std::deque<Search> kept;
  return kept;
}

std::uint32_t nextSearchId() {
  static std::uint32_t counter = 0;
  return ++counter;
}

unsigned hiddenBits(unsigned attributes) {
  return attributes & (kAttributeHidden | kAttributeSystem | kAttributeDirectory);
}

dos::find_t resultFor(const std::string& name, unsigned attributes, std::uint64_t size,
                      std::int64_t modified) {
  dos::find_t result{};
  result.attrib = static_cast<char>(attributes);
  DosTimestamp stamp = dosTimestamp(modified);
  result.wr_date = stamp.date;
  result.wr_time = stamp.time;
  result.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
  std::strncpy(result.name, name.c_str(), sizeof result.name - 1);
  return result;
}

// The label as a find result shows it: its first 8 characters, a dot, the rest.
std::string labelName(const std::string& label) {
  return label.size() > 8 ? label.substr(0, 8) + "." + label.substr(8) : label;
}

// The time stamp of the directory itself, or of the one the given levels up.
std::int64_t modifiedOf(const HostDirectory& directory, std::size_t levels) {
  std::string path = directory.hostPath;
  for (std::size_t i = 0; i < levels && i < directory.components.size(); ++i) {
    path = path.substr(0, path.rfind('/'));
  }
  return HostPathResolver::modifiedTime(path);
}

std::vector<dos::find_t> collect(const HostDirectory& directory, const std::string& pattern,
                                 unsigned mask) {
  std::vector<dos::find_t> results;
  WildcardMatcher matcher(pattern);
  if (mask == kAttributeVolume) {
    std::string label = labelName(volumeLabel(directory.drive));
    if (directory.isRoot() && !label.empty() && matcher.matches(label)) {
      results.push_back(resultFor(label, kAttributeVolume, 0, modifiedOf(directory, 0)));
    }
    return results;
  }
  if (!directory.isRoot() && (mask & kAttributeDirectory) != 0) {
    if (matcher.matches(".")) {
      results.push_back(resultFor(".", kAttributeDirectory, 0, modifiedOf(directory, 0)));
    }
    if (matcher.matches("..")) {
      results.push_back(resultFor("..", kAttributeDirectory, 0, modifiedOf(directory, 1)));
    }
  }
  for (const DosEntry& entry : HostPathResolver::list(directory, matcher)) {
    if (entry.directory && (mask & kAttributeDirectory) == 0) {
      continue;  // no need to read what would leave it out anyway
    }
    unsigned attributes = readAttributes(entry);
    if ((hiddenBits(attributes) & ~mask) == 0) {
      results.push_back(resultFor(entry.dosName, attributes, entry.size, entry.modified));
    }
  }
  return results;
}

void nameSearch(dos::find_t& result, std::uint32_t id, int drive) {
  std::memset(result.reserved, 0, sizeof result.reserved);
  result.reserved[0] = static_cast<char>(drive);
  std::memcpy(result.reserved + kIdOffset, &id, sizeof id);
  std::memcpy(result.reserved + kMarkerOffset, kMarker, 4);
}

Search* searchOf(const dos::find_t& result) {
  if (std::memcmp(result.reserved + kMarkerOffset, kMarker, 4) != 0) {
    return nullptr;
  }
  std::uint32_t id = 0;
  std::memcpy(&id, result.reserved + kIdOffset, sizeof id);
  for (Search& search : searches()) {
    if (search.id == id) {
      return &search;
    }
  }
  return nullptr;
}

void dropSearch(std::uint32_t id) {
  auto& kept = searches();
  kept.erase(std::remove_if(kept.begin(), kept.end(), [id](const Search& s) { return s.id == id; }),
             kept.end());
}

void deliver(Search& search, dos::find_t& result, int drive) {
  result = search.results[search.next++];
  nameSearch(result, search.id, drive);
}

}  // namespace

void forgetAllSearches() { searches().clear(); }

}  // namespace kv

namespace dos {

unsigned _dos_findfirst(const char* path, unsigned attrib, struct find_t* result) {
  using namespace kv;
  HostDirectory directory;
  std::string pattern;
  DosError error = HostPathResolver::openParent(path, true, directory, pattern);
  if (error == DosError::fileNotFound) {
    error = DosError::noMoreFiles;
  }
  if (error != DosError::none) {
    return reportDosError(error);
  }
  Search search;
  search.id = nextSearchId();
  search.results = collect(directory, pattern, attrib & 0xFF);
  if (search.results.empty()) {
    return reportDosError(DosError::noMoreFiles);
  }
  auto& kept = searches();
  if (kept.size() >= kKeptSearches) {
    kept.pop_front();
  }
  kept.push_back(std::move(search));
  deliver(kept.back(), *result, directory.drive);
  if (kept.back().next == kept.back().results.size()) {
    dropSearch(kept.back().id);
  }
  return 0;
}

unsigned _dos_findnext(struct find_t* result) {
  using namespace kv;
  Search* search = searchOf(*result);
  if (search == nullptr || search->next >= search->results.size()) {
    if (search != nullptr) {
      dropSearch(search->id);
    }
    return reportDosError(DosError::noMoreFiles);
  }
  deliver(*search, *result, static_cast<unsigned char>(result->reserved[0]));
  if (search->next == search->results.size()) {
    dropSearch(search->id);
  }
  return 0;
}

struct find_t* _dos_getdta() {
  static find_t transferArea{};
  return &transferArea;
}

}  // namespace dos

// Find-first and find-next over the drives, with the search kept per process
// and named from the find_t's reserved bytes, so searches can interleave.
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/core/machine.h"
#include "platform/dos.h"
#include "platform/dosfs/dos_error.h"
#include "platform/dosfs/dos_process.h"
#include "platform/dosfs/drive.h"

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
  Machine::Lock lock(Machine::instance());
  int number = 0;
  std::vector<DriveEntry> entries;
  DosError error = onDriveOf(path, true, [&](Drive& drive, const DosPath& parsed) {
    settleFileBuffers();  // the sizes shown are what the programs wrote
    number = parsed.drive;
    return drive.find(parsed, attrib & 0xFF, entries);
  });
  if (error == DosError::fileNotFound) {
    error = DosError::noMoreFiles;
  }
  if (error != DosError::none) {
    return reportDosError(error);
  }
  Search search;
  search.id = nextSearchId();
  for (const DriveEntry& entry : entries) {
    search.results.push_back(resultFor(entry));
  }
  if (search.results.empty()) {
    return reportDosError(DosError::noMoreFiles);
  }
  auto& kept = searches();
  if (kept.size() >= kKeptSearches) {
    kept.pop_front();
  }
  kept.push_back(std::move(search));
  deliver(kept.back(), *result, number);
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

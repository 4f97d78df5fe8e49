#include "platform/dosfs/kept_names.h"

#include <cstring>

#include "platform/core/machine.h"

namespace kv {

// Where a key of a directory lives in the indexes.
struct KeptNameHomes {
  std::uint32_t page;  // the first slot of the directory's page
  std::uint32_t near;  // within the page
  std::uint32_t wide;  // a slot of the directory's window
  std::uint32_t tag;
};

namespace {

constexpr std::uint64_t kHashStart = 14695981039346656037ULL;
constexpr std::uint64_t kHashStep = 1099511628211ULL;

std::uint64_t mix(std::uint64_t hash, const void* bytes, std::size_t length) {
  const auto* byte = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < length; ++i) {
    hash = (hash ^ byte[i]) * kHashStep;
  }
  return hash;
}

// A directory's names first look for a slot near their home in one page of
// each index, so a small directory touches a page of it, not a page a name.
// A name whose near slots are all taken goes to the directory's wide window,
// where a large directory spreads. Slots are never emptied: a name absent
// near its home when a slot there is empty is absent everywhere.
constexpr std::uint32_t kPageSlots = 1024;
constexpr std::uint32_t kNearSlots = 8;
constexpr std::uint32_t kDirectoryWindow = 1u << 17;
static_assert(kKeptNameSlots % kDirectoryWindow == 0 && kKeptNameSlots % kPageSlots == 0);

// A slot holds the name's number + 1 below kTagShift and bits of its key's hash
// above, so most names that differ are told apart without reading them.
constexpr unsigned kTagShift = 21;
static_assert(kKeptNameCapacity < (1u << kTagShift));

using Homes = KeptNameHomes;

// A directory's share of the hash of each of its names.
std::uint64_t directoryHash(std::uint64_t device, std::uint64_t inode) {
  return mix(mix(kHashStart, &device, sizeof device), &inode, sizeof inode);
}

// Where a name of the directory of that hash lives.
Homes homesOf(std::uint64_t directory, const std::string& name) {
  const std::uint64_t key = mix(directory, name.data(), name.size());
  Homes homes;
  homes.page = static_cast<std::uint32_t>(directory % (kKeptNameSlots / kPageSlots) * kPageSlots);
  homes.near = static_cast<std::uint32_t>(key % kPageSlots);
  const std::uint64_t window = (directory >> 32) % (kKeptNameSlots / kDirectoryWindow);
  homes.wide =
      static_cast<std::uint32_t>(window * kDirectoryWindow + (key >> 16) % kDirectoryWindow);
  homes.tag = static_cast<std::uint32_t>(key >> (64 - (32 - kTagShift)));
  return homes;
}

std::uint32_t nearSlot(const Homes& homes, std::uint32_t step) {
  return homes.page + (homes.near + step) % kPageSlots;
}

// Walks the slots of a key, near its home and then from its wide home, until
// an empty one.
template <typename Matches>
KeptName* probe(KeptNameTable& table, const std::uint32_t* slots, const Homes& homes,
                Matches matches) {
  auto held = [&](std::uint32_t slot) -> KeptName* {
    if (slots[slot] >> kTagShift != homes.tag) {
      return nullptr;
    }
    KeptName& name = table.names[(slots[slot] & ((1u << kTagShift) - 1)) - 1];
    return matches(name) ? &name : nullptr;
  };
  for (std::uint32_t step = 0; step < kNearSlots; ++step) {
    const std::uint32_t slot = nearSlot(homes, step);
    if (slots[slot] == 0) {
      return nullptr;
    }
    if (KeptName* name = held(slot)) {
      return name;
    }
  }
  for (std::uint32_t slot = homes.wide; slots[slot] != 0; slot = (slot + 1) % kKeptNameSlots) {
    if (KeptName* name = held(slot)) {
      return name;
    }
  }
  return nullptr;
}

void insertSlot(std::uint32_t* slots, const Homes& homes, std::uint32_t number) {
  const std::uint32_t value = homes.tag << kTagShift | (number + 1);
  for (std::uint32_t step = 0; step < kNearSlots; ++step) {
    const std::uint32_t slot = nearSlot(homes, step);
    if (slots[slot] == 0) {
      slots[slot] = value;
      return;
    }
  }
  std::uint32_t slot = homes.wide;
  while (slots[slot] != 0) {
    slot = (slot + 1) % kKeptNameSlots;
  }
  slots[slot] = value;
}

}  // namespace

KeptNames::KeptNames(std::uint64_t device, std::uint64_t inode)
    : table_(machine().keptNames),
      device_(device),
      inode_(inode),
      directoryHash_(directoryHash(device, inode)) {}

KeptName* KeptNames::findHost(const std::string& hostName) const {
  return findHost(hostName, homesOf(directoryHash_, hostName));
}

KeptName* KeptNames::findHost(const std::string& hostName, const Homes& homes) const {
  return probe(table_, table_.byHostName, homes, [&](const KeptName& name) {
    return name.device == device_ && name.inode == inode_ && name.hostLength == hostName.size() &&
           std::memcmp(table_.text + name.hostName, hostName.data(), hostName.size()) == 0;
  });
}

KeptName* KeptNames::findDos(const std::string& dosName) const {
  return findDos(dosName, homesOf(directoryHash_, dosName));
}

KeptName* KeptNames::findDos(const std::string& dosName, const Homes& homes) const {
  return probe(table_, table_.byDosName, homes, [&](const KeptName& name) {
    return name.device == device_ && name.inode == inode_ && dosName == name.dosName;
  });
}

std::optional<std::string> KeptNames::dosNameOf(const std::string& hostName) const {
  if (const KeptName* name = findHost(hostName)) {
    return std::string(name->dosName);
  }
  return std::nullopt;
}

bool KeptNames::taken(const std::string& dosName) const { return findDos(dosName) != nullptr; }

bool KeptNames::storeHostName(KeptName& name, const std::string& hostName, const Homes& homes) {
  // A rebound name leaves a stale slot behind, so the slots are kept no more
  // than three quarters full.
  if (hostName.empty() || table_.textUsed + hostName.size() > kKeptNameTextBytes ||
      table_.hostSlotsUsed >= kKeptNameSlots / 4 * 3) {
    return false;
  }
  std::memcpy(table_.text + table_.textUsed, hostName.data(), hostName.size());
  name.hostName = table_.textUsed;
  name.hostLength = static_cast<std::uint16_t>(hostName.size());
  table_.textUsed += static_cast<std::uint32_t>(hostName.size());
  insertSlot(table_.byHostName, homes, static_cast<std::uint32_t>(&name - table_.names));
  ++table_.hostSlotsUsed;
  return true;
}

bool KeptNames::keep(const std::string& hostName, const std::string& dosName) {
  const Homes hostHomes = homesOf(directoryHash_, hostName);
  // Most names are kept as they are on the host: one hash serves both.
  return keep(hostName, hostHomes, dosName,
              dosName == hostName ? hostHomes : homesOf(directoryHash_, dosName));
}

bool KeptNames::keep(const std::string& hostName, const Homes& hostHomes,
                     const std::string& dosName, const Homes& dosHomes) {
  if (table_.count >= kKeptNameCapacity || dosName.size() >= sizeof(KeptName::dosName)) {
    return false;
  }
  KeptName& name = table_.names[table_.count];
  name = KeptName{};
  name.device = device_;
  name.inode = inode_;
  std::memcpy(name.dosName, dosName.c_str(), dosName.size() + 1);
  if (!storeHostName(name, hostName, hostHomes)) {
    return false;
  }
  insertSlot(table_.byDosName, dosHomes, table_.count);
  ++table_.count;
  return true;
}

void KeptNames::claim(const std::string& hostName) {
  // The name is both the host name and the DOS name: one hash finds both.
  const Homes homes = homesOf(directoryHash_, hostName);
  KeptName* before = findHost(hostName, homes);
  if (before != nullptr && hostName == before->dosName) {
    return;
  }
  if (before != nullptr) {
    before->hostLength = 0;  // its DOS name now names nothing
  }
  if (KeptName* name = findDos(hostName, homes)) {
    if (!storeHostName(*name, hostName, homes)) {
      name->hostLength = 0;
    }
    return;
  }
  keep(hostName, homes, hostName, homes);
}

}  // namespace kv

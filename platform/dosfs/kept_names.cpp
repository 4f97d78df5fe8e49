#include "platform/dosfs/kept_names.h"

#include <cstring>

#include "platform/core/machine.h"

namespace kv {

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

// The names of one directory have their home slots in one window of the
// table, so a directory of many names touches a few pages of it, not all.
constexpr std::uint32_t kDirectoryWindow = 1u << 17;
static_assert(kKeptNameSlots % kDirectoryWindow == 0);

std::uint32_t slotOf(std::uint64_t device, std::uint64_t inode, const std::string& name) {
  std::uint64_t directory = mix(kHashStart, &device, sizeof device);
  directory = mix(directory, &inode, sizeof inode);
  std::uint64_t window = directory % (kKeptNameSlots / kDirectoryWindow);
  std::uint64_t within = mix(directory, name.data(), name.size()) % kDirectoryWindow;
  return static_cast<std::uint32_t>(window * kDirectoryWindow + within);
}

// Walks the slots of a key from its home slot until an empty one.
template <typename Matches>
KeptName* probe(KeptNameTable& table, const std::uint32_t* slots, std::uint32_t home,
                Matches matches) {
  for (std::uint32_t slot = home; slots[slot] != 0; slot = (slot + 1) % kKeptNameSlots) {
    KeptName& name = table.names[slots[slot] - 1];
    if (matches(name)) {
      return &name;
    }
  }
  return nullptr;
}

void insertSlot(std::uint32_t* slots, std::uint32_t home, std::uint32_t number) {
  std::uint32_t slot = home;
  while (slots[slot] != 0) {
    slot = (slot + 1) % kKeptNameSlots;
  }
  slots[slot] = number + 1;
}

}  // namespace

KeptNames::KeptNames(std::uint64_t device, std::uint64_t inode)
    : table_(machine().keptNames), device_(device), inode_(inode) {}

KeptName* KeptNames::findHost(const std::string& hostName) const {
  return probe(
      table_, table_.byHostName, slotOf(device_, inode_, hostName), [&](const KeptName& name) {
        return name.device == device_ && name.inode == inode_ &&
               name.hostLength == hostName.size() &&
               std::memcmp(table_.text + name.hostName, hostName.data(), hostName.size()) == 0;
      });
}

KeptName* KeptNames::findDos(const std::string& dosName) const {
  return probe(table_, table_.byDosName, slotOf(device_, inode_, dosName),
               [&](const KeptName& name) {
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

bool KeptNames::storeHostName(KeptName& name, const std::string& hostName) {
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
  insertSlot(table_.byHostName, slotOf(device_, inode_, hostName),
             static_cast<std::uint32_t>(&name - table_.names));
  ++table_.hostSlotsUsed;
  return true;
}

bool KeptNames::keep(const std::string& hostName, const std::string& dosName) {
  if (table_.count >= kKeptNameCapacity || dosName.size() >= sizeof(KeptName::dosName)) {
    return false;
  }
  KeptName& name = table_.names[table_.count];
  name = KeptName{};
  name.device = device_;
  name.inode = inode_;
  std::memcpy(name.dosName, dosName.c_str(), dosName.size() + 1);
  if (!storeHostName(name, hostName)) {
    return false;
  }
  insertSlot(table_.byDosName, slotOf(device_, inode_, dosName), table_.count);
  ++table_.count;
  return true;
}

void KeptNames::claim(const std::string& hostName) {
  KeptName* before = findHost(hostName);
  if (before != nullptr && hostName == before->dosName) {
    return;
  }
  if (before != nullptr) {
    before->hostLength = 0;  // its DOS name now names nothing
  }
  if (KeptName* name = findDos(hostName)) {
    if (!storeHostName(*name, hostName)) {
      name->hostLength = 0;
    }
    return;
  }
  keep(hostName, hostName);
}

}  // namespace kv

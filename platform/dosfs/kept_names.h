// The DOS names the machine has handed out, kept for the life of the machine
// and shared by all its processes, so a name taken from an earlier listing
// still names the same host file after the host has added files beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dosfs/dos_names.h"

namespace kv {

constexpr std::uint32_t kKeptNameCapacity = 1u << 20;
constexpr std::uint32_t kKeptNameSlots = 2 * kKeptNameCapacity;
constexpr std::uint32_t kKeptNameTextBytes = 64u << 20;

struct KeptName {
  std::uint64_t device;  // of the host directory holding the name
  std::uint64_t inode;
  std::uint32_t hostName;    // offset of the host name in the text
  std::uint16_t hostLength;  // 0: the DOS name stays taken but names nothing
  char dosName[13];
};

// In the machine's mapping, left as the fresh mapping's zeros: only the pages
// the names fill take memory.
struct KeptNameTable {
  std::uint32_t count;
  std::uint32_t textUsed;
  std::uint32_t hostSlotsUsed;
  std::uint32_t byHostName[kKeptNameSlots];  // name number + 1; 0 an empty slot
  std::uint32_t byDosName[kKeptNameSlots];
  KeptName names[kKeptNameCapacity];
  char text[kKeptNameTextBytes];
};

struct KeptNameHomes;

// The kept names of one host directory. Callers hold the machine lock.
class KeptNames : public NamesHandedOut {
 public:
  KeptNames(std::uint64_t device, std::uint64_t inode);

  std::optional<std::string> dosNameOf(const std::string& hostName) const override;
  bool taken(const std::string& dosName) const override;
  bool handOut(const std::string& hostName, const std::string& dosName) override {
    return keep(hostName, dosName);
  }
  // Keeps a DOS name not handed out before for a host name that has none; false
  // when the table is full.
  bool keep(const std::string& hostName, const std::string& dosName);
  // The machine has just made hostName under its own DOS name: that name names
  // it from now on, whatever it named before (a file that has gone).
  void claim(const std::string& hostName);

 private:
  KeptName* findHost(const std::string& hostName) const;
  KeptName* findHost(const std::string& hostName, const KeptNameHomes& homes) const;
  KeptName* findDos(const std::string& dosName) const;
  KeptName* findDos(const std::string& dosName, const KeptNameHomes& homes) const;
  bool keep(const std::string& hostName, const KeptNameHomes& hostHomes, const std::string& dosName,
            const KeptNameHomes& dosHomes);
  bool storeHostName(KeptName& name, const std::string& hostName, const KeptNameHomes& homes);

  KeptNameTable& table_;
  std::uint64_t device_;
  std::uint64_t inode_;
  std::uint64_t directoryHash_;  // worked out once for all its names
};

}  // namespace kv

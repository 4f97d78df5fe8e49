// The host's FAT tools as the judges of our diskette images: images made by
// mkfs.fat and filled by mtools, checked by fsck.fat and read back by mtype.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_tree.h"

namespace fattools {

// Runs a shell command and gives its standard output; a failure fails the test.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << command;
    return output;
  }
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, got);
  }
  int result = ::pclose(pipe);
  if (status != nullptr) {
    *status = result;
  } else if (result != 0) {
    ADD_FAILURE() << command << " failed: " << output;
  }
  return output;
}

// A fresh image of so many kilobytes from mkfs.fat, with a label when given.
inline std::string makeImage(const std::string& image, const std::string& kilobytes,
                             const std::string& label = "") {
  std::string named = label.empty() ? "" : " -n '" + label + "'";
  run("mkfs.fat -C" + named + " " + image + " " + kilobytes + " >/dev/null");
  return image;
}

// Empty when fsck.fat finds nothing to complain about, else what it said.
inline std::string check(const std::string& image) {
  int status = 0;
  std::string said = run("fsck.fat -n " + image + " 2>&1", &status);
  std::istringstream lines(said);
  std::string line;
  std::string complaints;
  while (std::getline(lines, line)) {
    bool usual = line.rfind("fsck.fat ", 0) == 0 || line.find(" files, ") != std::string::npos;
    if (!usual) {
      complaints += line + "\n";
    }
  }
  return status == 0 && complaints.empty() ? "" : said;
}

// The clusters in use by fsck.fat's count.
inline std::uint32_t usedClusters(const std::string& image) {
  std::string said = run("fsck.fat -n " + image + " 2>&1");
  std::size_t comma = said.find(" files, ");
  return comma == std::string::npos
             ? 0
             : static_cast<std::uint32_t>(std::stoul(said.substr(comma + 8)));
}

// A file's bytes as mtype reads them from the image; empty when it is not there.
inline std::string mtype(const std::string& image, const std::string& path) {
  int status = 0;
  return run("mtype -i " + image + " '" + path + "' 2>/dev/null", &status);
}

inline std::string readBytes(const std::string& path, std::uint64_t offset, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

inline void patch(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets a FAT entry in both FATs of a 1.44M image made by mkfs.fat.
inline void setFatEntry(const std::string& image, int cluster, int value) {
  for (std::uint64_t fat : {512u, 512u + 9 * 512u}) {
    std::uint64_t at = fat + cluster + cluster / 2;
    std::string pair = readBytes(image, at, 2);
    unsigned word = static_cast<unsigned char>(pair[0]) | static_cast<unsigned char>(pair[1]) << 8;
    word = (cluster & 1) != 0 ? (word & 0x000F) | (value << 4) : (word & 0xF000) | value;
    patch(image, at, std::string{static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)});
  }
}

// One partition of a hard-disk image: its type in the table, the size, FAT
// width and sectors per cluster (0: mkfs.fat's choice) of its volume, and
// whether it is a logical drive of the extended partition.
struct Partition {
  Partition(int type, std::string kilobytes, int fatBits, int sectorsPerCluster = 0,
            bool logical = false)
      : type(type),
        kilobytes(std::move(kilobytes)),
        fatBits(fatBits),
        sectorsPerCluster(sectorsPerCluster),
        logical(logical) {}
  int type;
  std::string kilobytes;
  int fatBits;
  int sectorsPerCluster;
  bool logical;
};

// A hard-disk image: a master boot record whose table the test writes as the
// documented layout has it (16-byte entries from byte 446: status, type at
// +4, first sector at +8, sector count at +12; 55h AAh at 510), each
// partition from mkfs.fat on a 1 MB boundary, labelled PART1, PART2 and so
// on. The logical drives go in one extended partition (05h), each after a
// sector of its own chain: a table of the drive (from that sector) and of
// the next link (from the extended partition's start). The partitions' byte
// offsets.
inline std::vector<std::uint64_t> makeDiskImage(const std::string& image,
                                                const std::vector<Partition>& partitions) {
  constexpr std::size_t kMegabyte = 1024 * 1024;
  std::string disk(kMegabyte, '\0');
  auto put32 = [&disk](std::size_t at, std::uint32_t value) {
    for (int b = 0; b < 4; ++b) disk[at + b] = static_cast<char>(value >> (8 * b));
  };
  auto entry = [&disk, &put32](std::size_t at, int type, std::size_t first, std::size_t sectors) {
    disk[at + 4] = static_cast<char>(type);
    put32(at + 8, static_cast<std::uint32_t>(first));
    put32(at + 12, static_cast<std::uint32_t>(sectors));
  };
  std::vector<std::uint64_t> offsets;
  std::size_t primaries = 0;
  std::size_t extendedEntry = 0;
  std::size_t extendedStart = 0;  // in sectors
  std::size_t lastLink = 0;       // in bytes
  for (std::size_t i = 0; i < partitions.size(); ++i) {
    const Partition& partition = partitions[i];
    std::string part = image + ".part";
    std::string cluster = partition.sectorsPerCluster == 0
                              ? ""
                              : " -s " + std::to_string(partition.sectorsPerCluster);
    run("mkfs.fat -F " + std::to_string(partition.fatBits) + cluster + " -n PART" +
        std::to_string(i + 1) + " -C " + part + " " + partition.kilobytes + " >/dev/null 2>&1");
    std::string bytes = readBytes(part, 0, std::stoul(partition.kilobytes) * 1024);
    std::filesystem::remove(part);
    if (!partition.logical) {
      entry(446 + 16 * primaries++, partition.type, disk.size() / 512, bytes.size() / 512);
    } else {
      std::size_t link = disk.size();
      if (extendedStart == 0) {
        extendedEntry = 446 + 16 * primaries++;
        extendedStart = link / 512;
      } else {
        entry(lastLink + 446 + 16, 0x05, link / 512 - extendedStart, 2048 + bytes.size() / 512);
      }
      disk.resize(link + kMegabyte, '\0');
      entry(link + 446, partition.type, 2048, bytes.size() / 512);
      disk[link + 510] = '\x55';
      disk[link + 511] = '\xAA';
      lastLink = link;
    }
    offsets.push_back(disk.size());
    disk += bytes;
    disk.resize((disk.size() + kMegabyte - 1) / kMegabyte * kMegabyte, '\0');
  }
  if (extendedStart != 0) {
    entry(extendedEntry, 0x05, extendedStart, disk.size() / 512 - extendedStart);
  }
  disk[510] = '\x55';
  disk[511] = '\xAA';
  std::ofstream(image, std::ios::binary) << disk;
  return offsets;
}

// The image as mtools names the volume at offset in it.
inline std::string at(const std::string& image, std::uint64_t offset) {
  return offset == 0 ? image : image + "@@" + std::to_string(offset);
}

// fsck.fat's complaints about the volume at offset in the image, as check gives them.
inline std::string checkAt(const std::string& image, std::uint64_t offset, std::uint64_t bytes) {
  std::string copy = image + ".check";
  std::ofstream(copy, std::ios::binary) << readBytes(image, offset, bytes);
  std::string said = check(copy);
  std::filesystem::remove(copy);
  return said;
}

class FatToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mtools checks a diskette's geometry against drive tables we have none of.
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  }

  std::string host(const std::string& relative) const { return root_ + "/" + relative; }

  // Writes a host file and gives its path quoted for the shell.
  std::string writeHostFile(const std::string& relative, const std::string& contents) const {
    std::ofstream(host(relative), std::ios::binary) << contents;
    return "'" + host(relative) + "'";
  }

  std::string makeImage(const std::string& name, const std::string& kilobytes,
                        const std::string& label = "") const {
    return fattools::makeImage(host(name), kilobytes, label);
  }

  kvtest::TempTree tree_{"kvfat"};
  const std::string root_ = tree_.path();
};

}  // namespace fattools

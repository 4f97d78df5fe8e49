// Writing files onto a 1.44M image diskette and reading them back through the
// DOS calls, against mcopy doing the same with the same files, as a ratio of
// the times (the goal: at most 1.0). Two loads: one 1.4 MB file, and a full
// diskette's worth of 96 files of 14.5 KB. Each side copies host file to
// image and back to a host file; the median of several rounds counts. Then
// the 96 files as whole programs, start-up included: kvcommand's COPY onto a
// fresh image and off it against mcopy's. Last a hard disk: a 32 MB FAT16
// partition of an image holding 5,000 files in 100 directories, XCOPY /S off
// it against mcopy -s, and DIR of its largest directory against mdir.
#include "platform/dos.h"
// After the run-time header, whose members the host's macros would rename.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "platform/core/machine.h"
#include "platform/dosfs/fat_volume.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 9;
constexpr unsigned kChunk = 32768;  // a copy's buffer of the time

struct Load {
  const char* name;
  int files;
  std::size_t bytes;
};

void hostCopyOut(const std::string& path, std::vector<char>& buffer) {
  std::ifstream in(path, std::ios::binary);
  buffer.assign(std::istreambuf_iterator<char>(in), {});
}

// Host file to image and back, through the DOS calls.
double ours(const std::string& root, const Load& load) {
  std::string image = root + "/ours.img";
  fs::remove(image);
  kv::FatVolume::format(image, kv::DisketteKind::k1440);
  kv::Machine::resetForTesting();
  ::setenv("KV_DRIVES", ("C=" + root + ";A=image:" + image).c_str(), 1);
  kv::machine();
  fs::remove_all(root + "/back");
  fs::create_directories(root + "/back");
  std::vector<char> buffer(kChunk);
  return timing::ElapsedMs([&] {
    for (int i = 0; i < load.files; ++i) {
      std::string name = "F" + std::to_string(i) + ".DAT";
      int source = ::open((root + "/src/" + name).c_str(), O_RDONLY);
      int handle = -1;
      dos::_dos_creat(("A:\\" + name).c_str(), 0, &handle);
      for (ssize_t got; (got = ::read(source, buffer.data(), kChunk)) > 0;) {
        unsigned written = 0;
        dos::_dos_write(handle, buffer.data(), static_cast<unsigned>(got), &written);
      }
      dos::_dos_close(handle);
      ::close(source);
    }
    for (int i = 0; i < load.files; ++i) {
      std::string name = "F" + std::to_string(i) + ".DAT";
      int target = ::open((root + "/back/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int handle = -1;
      dos::_dos_open(("A:\\" + name).c_str(), 0, &handle);
      for (unsigned got = 0; dos::_dos_read(handle, buffer.data(), kChunk, &got) == 0 && got > 0;) {
        if (::write(target, buffer.data(), got) != static_cast<ssize_t>(got)) {
          break;
        }
      }
      dos::_dos_close(handle);
      ::close(target);
    }
  });
}

// The same with mcopy: all files onto the image in one run, all back in another.
double theirs(const std::string& root, const Load& load) {
  std::string image = root + "/theirs.img";
  fs::remove(image);
  kv::FatVolume::format(image, kv::DisketteKind::k1440);
  std::vector<std::string> in = {"mcopy", "-i", image};
  std::vector<std::string> out = {"mcopy", "-n", "-i", image};
  for (int i = 0; i < load.files; ++i) {
    std::string name = "F" + std::to_string(i) + ".DAT";
    in.push_back(root + "/src/" + name);
    out.push_back("::" + name);
  }
  in.push_back("::");
  out.push_back(root + "/back2");
  fs::remove_all(root + "/back2");
  fs::create_directories(root + "/back2");
  return timing::ElapsedMs([&] {
    if (!timing::RunQuietly(in) || !timing::RunQuietly(out)) {
      std::fprintf(stderr, "mcopy failed\n");
      std::exit(1);
    }
  });
}

// Milliseconds of a whole program, the median of kRounds runs, each after prepare.
double programMs(const std::vector<std::string>& argv, const std::function<void()>& prepare) {
  return timing::MedianMs(kRounds, prepare, [&] {
    if (!timing::RunQuietly(argv)) {
      std::fprintf(stderr, "%s failed\n", argv[0].c_str());
      std::exit(1);
    }
  });
}

void printRatio(const char* what, double our, double their, const char* peer = "mcopy") {
  std::printf("%-24s ours %7.2f ms  %-5s %7.2f ms  ratio %.3f %s\n", what, our, peer, their,
              our / their, our <= their ? "(goal <= 1.0 met)" : "(goal <= 1.0 MISSED)");
}

// COPY of the files in root/src onto a fresh image and off it again, by
// kvcommand (a machine of its own) and by mcopy.
void wholePrograms(const std::string& root, int files) {
  const std::string kvcommand = std::string(KV_BIN_DIR) + "/kvcommand";
  const std::string onto = root + "/onto.img";
  const std::string full = root + "/full.img";
  auto freshImage = [](const std::string& image) {
    fs::remove(image);
    kv::FatVolume::format(image, kv::DisketteKind::k1440);
  };
  auto emptied = [](const std::string& directory) {
    fs::remove_all(directory);
    fs::create_directories(directory);
  };
  // COPY keeps each file's date; mcopy stamps the time of the copy unless
  // told -m, so -m is the like-for-like peer both ways.
  auto mcopyOntoImage = [&](const std::string& image) {
    std::vector<std::string> argv = {"mcopy", "-m", "-i", image};
    for (int i = 0; i < files; ++i) {
      argv.push_back(root + "/src/F" + std::to_string(i) + ".DAT");
    }
    argv.push_back("::");
    return argv;
  };
  const std::vector<std::string> mcopyOnto = mcopyOntoImage(onto);
  freshImage(full);
  timing::RunQuietly(mcopyOntoImage(full));
  ::setenv("KV_DRIVES", ("C=" + root + "/src;A=image:" + onto).c_str(), 1);
  double ourOnto = programMs({kvcommand, "/C", "COPY C:\\*.DAT A:\\"}, [&] { freshImage(onto); });
  double theirOnto = programMs(mcopyOnto, [&] { freshImage(onto); });
  ::setenv("KV_DRIVES", ("C=" + root + "/out;A=image:" + full).c_str(), 1);
  double ourOff =
      programMs({kvcommand, "/C", "COPY A:\\*.DAT C:\\"}, [&] { emptied(root + "/out"); });
  double theirOff = programMs({"mcopy", "-m", "-n", "-o", "-i", full, "::*.DAT", root + "/out2/"},
                              [&] { emptied(root + "/out2"); });
  printRatio("COPY onto, programs", ourOnto, theirOnto);
  printRatio("COPY off, programs", ourOff, theirOff);
}

// A hard-disk image at path: its master boot record's one partition (type
// 06h from sector 2048) holding the FAT16 volume made by mkfs.fat. The
// partition's byte offset.
std::uint64_t makeHardDisk(const std::string& root, const std::string& path) {
  constexpr std::uint64_t kStart = 2048 * 512;
  constexpr std::uint32_t kKilobytes = 32 * 1024;
  const std::string part = root + "/part.img";
  fs::remove(part);
  if (!timing::RunQuietly({"mkfs.fat", "-F", "16", "-C", part, std::to_string(kKilobytes)})) {
    std::fprintf(stderr, "mkfs.fat failed\n");
    std::exit(1);
  }
  std::string disk(kStart, '\0');
  auto put32 = [&disk](std::size_t at, std::uint32_t value) {
    for (int b = 0; b < 4; ++b) disk[at + b] = static_cast<char>(value >> (8 * b));
  };
  disk[446 + 4] = 0x06;
  put32(446 + 8, kStart / 512);
  put32(446 + 12, kKilobytes * 2);
  disk[510] = '\x55';
  disk[511] = '\xAA';
  std::ifstream in(part, std::ios::binary);
  std::ofstream out(path, std::ios::binary);
  out << disk << in.rdbuf();
  fs::remove(part);
  return kStart;
}

// 5,000 files of 500 to 4,000 bytes in 100 directories, D00 the largest (545
// files, the others 45 each), put on the partition by mcopy; then XCOPY /S of
// it all and DIR of D00, each against mtools.
void hardDisk(const std::string& root) {
  const std::string image = root + "/hd.img";
  const std::string volume = image + "@@" + std::to_string(makeHardDisk(root, image));
  const std::string tree = root + "/tree";
  fs::remove_all(tree);
  int made = 0;
  for (int directory = 0; directory < 100; ++directory) {
    char name[8];
    std::snprintf(name, sizeof name, "D%02d", directory);
    fs::create_directories(tree + "/" + name);
    for (int file = 0; file < (directory == 0 ? 545 : 45); ++file, ++made) {
      std::string bytes(500 + (made * 7919) % 3500, static_cast<char>('a' + made % 26));
      std::ofstream(tree + "/" + name + "/F" + std::to_string(file) + ".DAT", std::ios::binary)
          << bytes;
    }
  }
  std::vector<std::string> fill = {"mcopy", "-s", "-i", volume};
  for (int directory = 0; directory < 100; ++directory) {
    char name[8];
    std::snprintf(name, sizeof name, "D%02d", directory);
    fill.push_back(tree + "/" + name);
  }
  fill.push_back("::");
  if (!timing::RunQuietly(fill)) {
    std::fprintf(stderr, "mcopy could not fill the partition\n");
    std::exit(1);
  }
  const std::string kvcommand = std::string(KV_BIN_DIR) + "/kvcommand";
  auto emptied = [](const std::string& directory) {
    return [directory] {
      fs::remove_all(directory);
      fs::create_directories(directory);
    };
  };
  ::setenv("KV_DRIVES", ("C=disk:" + image + ";D=" + root + "/xout").c_str(), 1);
  double ourXcopy = programMs({kvcommand, "/C", "XCOPY C:\\ D:\\ /S"}, emptied(root + "/xout"));
  double theirXcopy = programMs({"mcopy", "-s", "-m", "-n", "-i", volume, "::*", root + "/mout"},
                                emptied(root + "/mout"));
  double ourDir = programMs({kvcommand, "/C", "DIR C:\\D00"}, [] {});
  double theirDir = programMs({"mdir", "-i", volume, "::D00"}, [] {});
  printRatio("XCOPY /S off 5,000 files", ourXcopy, theirXcopy);
  printRatio("DIR of 545 files", ourDir, theirDir, "mdir");
  std::size_t copied = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root + "/xout")) {
    copied += entry.is_regular_file() ? 1 : 0;
  }
  if (copied != 5000) {
    std::fprintf(stderr, "XCOPY copied %zu files, not 5000\n", copied);
    std::exit(1);
  }
}

}  // namespace

int main() {
  char pattern[] = "/tmp/kvimagebench.XXXXXX";
  std::string root = ::mkdtemp(pattern);
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  const Load loads[] = {{"one 1.4 MB file", 1, 1400 * 1024}, {"96 files of 14.5 KB", 96, 14848}};
  int status = 0;
  for (const Load& load : loads) {
    fs::remove_all(root + "/src");
    fs::create_directories(root + "/src");
    for (int i = 0; i < load.files; ++i) {
      std::string bytes(load.bytes, '\0');
      for (std::size_t at = 0; at < bytes.size(); ++at) {
        bytes[at] = static_cast<char>((at * 131 + i * 7) >> 3);
      }
      std::ofstream(root + "/src/F" + std::to_string(i) + ".DAT", std::ios::binary) << bytes;
    }
    std::vector<double> ourTimes;
    std::vector<double> theirTimes;
    for (int round = 0; round < kRounds; ++round) {
      ourTimes.push_back(ours(root, load));
      theirTimes.push_back(theirs(root, load));
    }
    std::vector<char> original;
    std::vector<char> copied;
    for (int i = 0; i < load.files; ++i) {
      std::string name = "/F" + std::to_string(i) + ".DAT";
      hostCopyOut(root + "/src" + name, original);
      hostCopyOut(root + "/back" + name, copied);
      if (original != copied) {
        std::fprintf(stderr, "%s: %s came back different\n", load.name, name.c_str());
        status = 1;
      }
    }
    const double our = timing::Median(ourTimes);
    const double their = timing::Median(theirTimes);
    const double ratio = our / their;
    std::printf("%-22s ours %7.2f ms  mcopy %7.2f ms  ratio %.3f %s\n", load.name, our, their,
                ratio, ratio <= 1.0 ? "(goal <= 1.0 met)" : "(goal <= 1.0 MISSED)");
    status |= ratio <= 1.0 ? 0 : 1;
  }
  kv::Machine::resetForTesting();
  wholePrograms(root, loads[1].files);
  hardDisk(root);
  fs::remove_all(root);
  return status;
}

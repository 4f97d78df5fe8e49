/*
 * Checks the two texts that disketteStatus makes from the drive table: a title that starts with
 * the program's name and a status line without it. Each test zeroes a DosState, fills in some
 * drive slots and compares the texts. The first covers names, places in the box and key hints, the
 * second the damaged and in-use marks.
 */
#include "platform/terminal/diskette_status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace kv {
namespace {

TEST(DisketteStatus, NamesEachDisketteDriveItsPlaceInTheBoxAndItsKeys) {
  struct Drive {
    char letter;
    DriveKind kind;
    const char* inserted;
    // Left at 0 when a case gives no place in a box; the text then has no part such as (2/3).
    std::uint16_t position = 0;
    std::uint16_t count = 0;
  };
  struct Case {
    const char* name;
    std::vector<Drive> drives;
    const char* title;
    const char* line;
  };
  // Only A: and B: have keys, F11 and F12, so D: is listed without a hint and hard disks are not
  // listed. Control bytes and bytes above 127 each become a question mark, since a raw ESC could
  // start a sequence in the terminal: the two bytes of a UTF-8 letter give two marks.
  const Case cases[] = {
      {"two drives",
       {{'A', DriveKind::diskette, "DISK02", 2, 3},
        {'B', DriveKind::diskette, ""},
        {'C', DriveKind::hardDisk, ""}},
       "KVMENU - A: DISK02 (2/3)  B: empty - F11/F12 A:/B: next  Shift+F11/F12 previous",
       "A: DISK02 (2/3)  B: empty    F11/F12 A:/B: next  Shift+F11/F12 previous"},
      {"no diskette drive", {{'C', DriveKind::hardDisk, ""}}, "KVMENU", ""},
      {"a drive without a key",
       {{'B', DriveKind::diskette, "Work", 1, 1}, {'D', DriveKind::diskette, "X"}},
       "KVMENU - B: Work (1/1)  D: X - F12 B: next  Shift+F12 previous",
       "B: Work (1/1)  D: X    F12 B: next  Shift+F12 previous"},
      {"only drives without a key",
       {{'D', DriveKind::diskette, "X", 1, 2}},
       "KVMENU - D: X (1/2)",
       "D: X (1/2)"},
      {"a host name with controls",
       {{'A', DriveKind::diskette, "\x1b]2;x\a\xc3\xa9"}},
       "KVMENU - A: ?]2;x??? - F11 A: next  Shift+F11 previous",
       "A: ?]2;x???    F11 A: next  Shift+F11 previous"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dos = std::make_unique<DosState>();
    std::memset(dos.get(), 0, sizeof(DosState));
    for (const Drive& drive : c.drives) {
      DriveSlot& slot = dos->drives[drive.letter - 'A'];
      slot.kind = drive.kind;
      std::strcpy(slot.inserted, drive.inserted);
      slot.boxPosition = drive.position;
      slot.boxCount = drive.count;
    }
    const DisketteStatus status = disketteStatus(*dos, "KVMENU");
    EXPECT_EQ(status.title, c.title);
    EXPECT_EQ(status.line, c.line);
  }
}

TEST(DisketteStatus, SaysWhenADisketteIsDamagedOrInUse) {
  auto dos = std::make_unique<DosState>();
  std::memset(dos.get(), 0, sizeof(DosState));
  // The list holds references; with plain slots in it the loop would change copies and leave the
  // table as it was.
  for (DriveSlot& slot : {std::ref(dos->drives[0]), std::ref(dos->drives[1])}) {
    slot.kind = DriveKind::diskette;
  }
  std::strcpy(dos->drives[0].inserted, "DISK.IMG");
  dos->drives[0].damaged = 1;
  std::strcpy(dos->drives[1].inserted, "DISK01");
  dos->drives[1].inUse = 1;
  const DisketteStatus status = disketteStatus(*dos, "KVMENU");
  EXPECT_EQ(status.title,
            "KVMENU - A: DISK.IMG (damaged)  B: DISK01 (in use) - F11/F12 A:/B: next  "
            "Shift+F11/F12 previous");
  EXPECT_EQ(status.line.substr(0, 41), "A: DISK.IMG (damaged)  B: DISK01 (in use)");
}

}  // namespace
}  // namespace kv

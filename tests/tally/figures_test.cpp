// The estimator's arithmetic and reading of numbers, on its own program state.
#include <gtest/gtest.h>

#include "func/state.h"
#include "tally/tally.h"

namespace {

// DiskFigures takes its input from the globals drive and to_copy_bytes and leaves its results in
// others, so each case sets both before the call. A size equal to a limit belongs to the kind
// below it.
TEST(DiskFigures, CapacityIsComparedStrictlyWithTheNominalSizes) {
  struct Case {
    unsigned short clusters, sectors, bytes;  // per cluster, per sector
    short found;
    short kind;
  } const cases[] = {
      {2881, 1, 500, 1, 0},   // 1440500
      {2880, 1, 500, 1, 1},   // exactly 1440000: the next kind down
      {2400, 1, 500, 1, 2},   // exactly 1200000
      {1440, 1, 500, 1, 3},   // exactly 720000
      {721, 1, 500, 1, 3},    // 360500
      {720, 1, 500, 0, -1},   // exactly 360000: none
      {0, 1, 512, 0, -1},     // nothing reported
      {65535, 64, 512, 1, 0}  // the largest hard disk
  };
  for (const Case& c : cases) {
    // The product is computed as int. The last case gives 2147450880, just under the limit, so a
    // larger row would overflow here.
    SCOPED_TRACE(c.clusters * c.sectors * c.bytes);
    drive = {c.clusters, c.clusters, c.sectors, c.bytes};
    to_copy_bytes = 1;
    EXPECT_EQ(DiskFigures(), c.found);
    EXPECT_EQ(t_bytes, static_cast<std::uint32_t>(c.clusters) * c.sectors * c.bytes);
    // With no disk found, the -1 in the table is a filler and disk_point is not checked.
    if (c.found == 1) {
      EXPECT_EQ(disk_point, c.kind);
    }
  }
}

// The second member is the number of free clusters: 100 * 1 * 512 = 51200. Nothing to copy needs
// no diskettes.
TEST(DiskFigures, FreeSpaceFollowsTheAvailableClusters) {
  drive = {2847, 100, 1, 512};
  to_copy_bytes = 0;
  ASSERT_EQ(DiskFigures(), 1);
  EXPECT_EQ(a_bytes, 51200u);
  EXPECT_EQ(number_of_diskettes, 0u);
}

// first counts from 1: in "0015", two characters from 3 read as 15.
TEST(StrInt, ReadsDigitsAfterBlanksAndASign) {
  struct Case {
    const char* text;
    short first, length, value;
  } const cases[] = {
      {"0015", 1, 2, 0}, {"0015", 3, 2, 15}, {" 7", 1, 2, 7}, {"-5", 1, 2, -5},
      {"+9", 1, 2, 9},   {"4x", 1, 2, 4},    {"YN", 1, 2, 0}, {"ab12", 3, 2, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A start value no case expects shows that StrInt stored its result, zeros included.
    short value = 99;
    StrInt(c.text, c.first, c.length, &value);
    EXPECT_EQ(value, c.value);
  }
}

// 4294967295 is the largest 32-bit value, out of reach of a signed conversion. Reading skips
// leading blanks and stops at the first letter.
TEST(StrULong, ReadsTheWholeUnsignedRange) {
  std::uint32_t value = 1;
  StrULong("4294967295", &value);
  EXPECT_EQ(value, 4294967295u);
  StrULong("", &value);
  EXPECT_EQ(value, 0u);
  StrULong("  120abc", &value);
  EXPECT_EQ(value, 120u);
}

}  // namespace

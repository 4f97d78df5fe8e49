// The run-time header comes first: gtest pulls in the host's <sys/stat.h>,
// whose macros would rename some of its members.
#include "platform/dos.h"
// Everything else.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// The expected texts are spelled out because some differ from the host library's: EBADF gives "Bad
// file number" here, where glibc has "Bad file descriptor". Zero has a text of its own, while
// negative and unlisted large numbers share "Unknown error".
TEST(ProgramsRuntime, StrerrorGivesTheRunTimeTexts) {
  struct Case {
    int number;
    const char* text;
  };
  const Case cases[] = {
      {ENOENT, "No such file or directory"},
      {EACCES, "Permission denied"},
      {EMFILE, "Too many open files"},
      {EEXIST, "File exists"},
      {ENOSPC, "No space left on device"},
      {EBADF, "Bad file number"},
      {EINVAL, "Invalid argument"},
      {E2BIG, "Arg list too long"},
      {ENOEXEC, "Exec format error"},
      {ENOMEM, "Not enough memory"},
      {EXDEV, "Cross-device link"},
      {ERANGE, "Result too large"},
      {0, "Error 0"},
      {-1, "Unknown error"},
      {9999, "Unknown error"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(dos::strerror(c.number), c.text) << c.number;
  }
  // A caller that scribbles on the text spoils nothing for the next one.
  dos::strerror(ENOENT)[0] = 'X';
  EXPECT_STREQ(dos::strerror(ENOENT), "No such file or directory");
}

// ctime reads local time; the cases are written for UTC.
class ProgramsCtime : public testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    // The value is copied because the setenv below may invalidate the pointer getenv returned.
    // tzset then makes the C library take up the new zone.
    saved_ = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    // An unset TZ must be unset again rather than set to an empty text, which the C library treats
    // differently.
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty optional when TZ was not set before the test.
  std::optional<std::string> saved_;
};

TEST_F(ProgramsCtime, WritesTwentyFourCharactersAndANewline) {
  struct Case {
    dos::time_t time;
    const char* text;
  };
  // The third case is built from 631152000, the start of 1990: 14 days later is 15 January, and 10
  // hours 30 minutes give the time. In the first, 315626635 is one day, 2:03:55 past the start of
  // 1980.
  const Case cases[] = {
      {315626635, "Wed Jan 02 02:03:55 1980\n"},  // day and hour zero-filled
      {0, "Thu Jan 01 00:00:00 1970\n"},
      {631152000 + 14 * 86400 + 10 * 3600 + 30 * 60, "Mon Jan 15 10:30:00 1990\n"},
      {951782400, "Tue Feb 29 00:00:00 2000\n"},
      {4102444799, "Thu Dec 31 23:59:59 2099\n"},
  };
  for (const Case& c : cases) {
    const char* text = dos::ctime(&c.time);
    ASSERT_NE(text, nullptr) << c.time;
    EXPECT_STREQ(text, c.text);
    // 24 characters and the newline, with no carriage return added.
    EXPECT_EQ(std::string(text).size(), 25u);
  }
}

TEST_F(ProgramsCtime, RefusesWhatDoesNotFitFourDigitsOfYear) {
  // One second earlier is 31 December 9999, 23:59:59, the last time whose year has four digits.
  dos::time_t farFuture = 253402300800;  // year 10000
  EXPECT_EQ(dos::ctime(&farFuture), nullptr);
  EXPECT_EQ(dos::ctime(nullptr), nullptr);
}

TEST(ProgramsRuntime, NumbersToText) {
  // The longest text written here is ULONG_MAX in binary, 64 digits and the terminating null,
  // which 72 bytes hold.
  char buffer[72];
  EXPECT_STREQ(dos::itoa(0, buffer, 10), "0");
  EXPECT_STREQ(dos::itoa(-1234, buffer, 10), "-1234");
  EXPECT_STREQ(dos::itoa(INT_MIN, buffer, 10), "-2147483648");
  EXPECT_STREQ(dos::itoa(255, buffer, 16), "ff");
  EXPECT_STREQ(dos::itoa(-1, buffer, 16), "ffffffff");  // only decimal carries a sign
  EXPECT_STREQ(dos::itoa(5, buffer, 2), "101");
  EXPECT_STREQ(dos::itoa(35, buffer, 36), "z");
  EXPECT_STREQ(dos::ltoa(-1457664L, buffer, 10), "-1457664");
  // LONG_MIN has no positive counterpart in a long, so a conversion that simply negated its
  // argument would overflow.
  EXPECT_STREQ(dos::ltoa(LONG_MIN, buffer, 10), std::to_string(LONG_MIN).c_str());
  EXPECT_STREQ(dos::ultoa(4294967295UL, buffer, 10), "4294967295");
  EXPECT_STREQ(dos::ultoa(ULONG_MAX, buffer, 2), std::string(64, '1').c_str());
  EXPECT_STREQ(dos::ultoa(1457664UL, buffer, 8), "5437000");
  // A radix the run-time cannot write leaves an empty text, never garbage.
  EXPECT_STREQ(dos::itoa(12, buffer, 1), "");
  // The digits 0-9 and a-z make 36, so radix 37 is the first too large, as 1 above is the first
  // too small.
  EXPECT_STREQ(dos::itoa(12, buffer, 37), "");
  EXPECT_EQ(dos::itoa(12, nullptr, 10), nullptr);
}

TEST(ProgramsRuntime, ComspecDefaultsWhenTheHostHasNone) {
  ::unsetenv("COMSPEC");
  // This lookup has to come before the std::getenv check below: the default is put into the host
  // environment by dos::getenv, not merely returned.
  ASSERT_NE(dos::getenv("COMSPEC"), nullptr);
  EXPECT_STREQ(dos::getenv("COMSPEC"), "C:\\DOS\\COMMAND.COM");
  // The programs started from here inherit the same environment.
  EXPECT_STREQ(std::getenv("COMSPEC"), "C:\\DOS\\COMMAND.COM");

  ::setenv("COMSPEC", "C:\\COMMAND.COM", 1);
  // A value that is already set wins over the default.
  EXPECT_STREQ(dos::getenv("COMSPEC"), "C:\\COMMAND.COM");
  ::setenv("KV_PROGRAMS_TEST_VALUE", "x y", 1);
  EXPECT_STREQ(dos::getenv("KV_PROGRAMS_TEST_VALUE"), "x y");
  EXPECT_EQ(dos::getenv("KV_PROGRAMS_TEST_UNSET"), nullptr);
  EXPECT_EQ(dos::getenv(nullptr), nullptr);
}

TEST(ProgramsRuntime, FlushingStandardInputSucceedsAndFlushallCountsTheStreams) {
  EXPECT_EQ(dos::fflush(stdin), 0);
  EXPECT_EQ(dos::fflush(stdout), 0);
  // At least stdin, stdout and stderr are counted; other open streams may raise the number.
  EXPECT_GE(dos::flushall(), 3);
}

}  // namespace

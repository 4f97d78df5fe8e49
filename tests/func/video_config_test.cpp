/*
 * Checks how the video mode and the sixteen palette colours are taken from a configuration file on
 * drive C. A test writes the file with Config() and Write(), calls GetVideoMode(), then compares
 * the nc array and the machine's video state. The cases cover the order of the two file names,
 * file sizes around 512 bytes, odd number fields, a refused mode and a missing file. The fixture
 * resets nc before each test, so values that were not read can be told apart.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "func/screen/screen.h"
#include "func/state.h"
#include "platform/graph.h"
#include "tests/support/test_machine.h"

namespace {

// A configuration file: mode text at offset 12, colour i at 14 + 8 i.
std::string Config(const std::string& mode, const std::string colours[16], size_t size = 512) {
  // The '#' filling keeps bytes outside the known fields from passing for blanks or digits.
  std::string bytes(size, '#');
  bytes.replace(0, 12, "KVMENU CFG  ");
  // The mode must have exactly two characters; any other length would shift the colour fields
  // behind it.
  bytes.replace(12, 2, mode);
  for (int i = 0; i < 16; i++) {
    std::string field = colours[i];
    // Pads or cuts to eight characters, which keeps field i at 14 + 8 i. The last field ends
    // before offset 142.
    field.resize(8, ' ');
    bytes.replace(14 + 8 * i, 8, field);
  }
  return bytes;
}

std::string PlainColours[16] = {"0",       "42",      "10752",   "2763264", "2752512", "2752554",
                                "5418",    "2763306", "1381653", "4144959", "21",      "1376256",
                                "1381632", "63",      "4128768", "16191"};

class VideoConfigTest : public test::MachineTest {
 protected:
  void SetUp() override {
    Start();
    // -1 marks a colour as not read; it stays in place when there is no file.
    for (int i = 0; i < 16; i++) nc[i] = -1;
  }
  void Write(const char* name, const std::string& bytes) {
    test::WriteFile(drive_c_ + "/" + name, bytes);
  }
};

TEST_F(VideoConfigTest, A512ByteFileSetsModeAndPalette) {
  // Starts from mode 3, so that finding 18 afterwards proves a change of mode.
  ASSERT_NE(gfx::_setvideomode(3), 0);
  Write("KVCFIG.CFG", Config("18", PlainColours));
  EXPECT_NE(GetVideoMode(), 0);
  EXPECT_EQ(Video().mode, 18);
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(nc[i], std::stol(PlainColours[i])) << i;
    EXPECT_EQ(Video().palette[i], static_cast<std::uint32_t>(std::stol(PlainColours[i]))) << i;
  }
}

TEST_F(VideoConfigTest, OnlyTheFirst512BytesOfALongerFileAreRead) {
  Write("KVCFIG.CFG", Config("18", PlainColours, 600));
  EXPECT_NE(GetVideoMode(), 0);
  EXPECT_EQ(Video().palette[9], 4144959u);
}

TEST_F(VideoConfigTest, ColourFieldsAreDecimalTextWithBlanks) {
  struct Case {
    const char* field;
    std::int32_t value;
  };
  // Leading blanks are skipped and the number ends at the first character that is not a digit, so
  // "  63  x " gives 63. A field without a leading number gives 0.
  const Case cases[] = {
      {" 4144959", 4144959}, {"4144959 ", 4144959}, {"  63  x ", 63}, {"        ", 0}, {"abc", 0},
      {"+21", 21},
  };
  for (const Case& c : cases) {
    std::string colours[16];
    for (int i = 0; i < 16; i++) colours[i] = PlainColours[i];
    colours[5] = c.field;
    Write("KVCFIG.CFG", Config("18", colours));
    GetVideoMode();
    EXPECT_EQ(nc[5], c.value) << '"' << c.field << '"';
    EXPECT_EQ(Video().palette[5], static_cast<std::uint32_t>(c.value));
  }
}

TEST_F(VideoConfigTest, TheSecondNameIsUsedWhenTheFirstIsMissing) {
  std::string colours[16];
  for (int i = 0; i < 16; i++) colours[i] = PlainColours[i];
  colours[1] = "2752512";
  Write("KVMCFIG.CFG", Config("18", colours));
  EXPECT_NE(GetVideoMode(), 0);
  EXPECT_EQ(Video().palette[1], 2752512u);

  // Both files exist from here on and differ in colour 1, which tells which of them was read.
  colours[1] = "63";
  Write("KVCFIG.CFG", Config("18", colours));
  GetVideoMode();
  EXPECT_EQ(Video().palette[1], 63u) << "kvcfig.cfg comes first";
}

TEST_F(VideoConfigTest, NoFileLeavesModeAndPalette) {
  const std::uint32_t before = Video().palette[3];
  EXPECT_EQ(GetVideoMode(), 0);
  EXPECT_EQ(nc[3], -1);
  EXPECT_EQ(Video().palette[3], before);
}

// The return value reports the mode alone: it is 0 for the refused mode 99, yet the colours are
// applied and mode 3 stays.
TEST_F(VideoConfigTest, ARefusedModeStillRemapsThePalette) {
  ASSERT_NE(gfx::_setvideomode(3), 0);
  Write("KVCFIG.CFG", Config("99", PlainColours));
  EXPECT_EQ(GetVideoMode(), 0);
  EXPECT_EQ(Video().mode, 3);
  EXPECT_EQ(Video().palette[13], 63u);
}

// The error output is the screen; the child dies on the machine it shares.
TEST_F(VideoConfigTest, AShortFileEndsTheProgramNamingTheFirstFile) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* name;
    size_t size;
  };
  for (const Case& c : {Case{"KVCFIG.CFG", 511}, Case{"KVMCFIG.CFG", 100}}) {
    // Without this the file of the first round would still be found first, and KVMCFIG.CFG would
    // not be read.
    test::RemoveFile(drive_c_ + "/KVCFIG.CFG");
    Write(c.name, Config("18", PlainColours, c.size));
    Set_Help_Screen();
    gfx::_settextposition(20, 1);
    // A short file is no failure of the system: no system text follows,
    // least of all one left over from elsewhere.
    errno = EAGAIN;
    // The program ends with status 0, so the text on the screen is what tells the error.
    EXPECT_EXIT(GetVideoMode(), ::testing::ExitedWithCode(0), "");
    // The message names kvcfig.cfg even when the other file was the short one. Its 21 characters
    // and 59 blanks make up the 80 columns of the row.
    EXPECT_EQ(Row(20), "Read Error kvcfig.cfg" + std::string(59, ' ')) << c.name << "\n"
                                                                       << ScreenText();
  }
}

TEST_F(VideoConfigTest, WithoutAFileThe640By480ModeIsChosen) {
  ASSERT_NE(gfx::_setvideomode(3), 0);
  // With no file to give a mode, 18 is both set and returned.
  EXPECT_EQ(SetBestColorGraphicsMode(), 18);
  EXPECT_EQ(Video().mode, 18);
}

}  // namespace

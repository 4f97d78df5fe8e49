#include "command_test_support.h"
// The host's FAT tools after the test support, which brings the run-time header first.
#include "tests/support/fat_tools.h"

namespace {

using commandtest::CommandTest;

// An image made by mkfs.fat and mtools: INTACT.TXT, LOOP.TXT, FAR.TXT and
// SUB\IN.TXT, LOOP.TXT in clusters 12 to 17 and SUB beside them. Each case damages it one way.
class DamagedImage : public CommandTest {
 protected:
  std::string MakeImage() {
    std::string image = Host("disk.img").string();
    fattools::makeImage(image, "1440");
    File("src/intact.txt", std::string(5000, 'i'));
    File("src/loop.txt", std::string(3000, 'l'));
    File("src/far.txt", "far");
    for (const char* name : {"intact.txt", "loop.txt", "far.txt"}) {
      std::string upper = name;
      for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      fattools::run("mcopy -i " + image + " " + Host("src/" + std::string(name)).string() +
                    " ::" + upper);
    }
    fattools::run("mmd -i " + image + " ::SUB");
    fattools::run("mcopy -i " + image + " " + Host("src/far.txt").string() + " ::SUB/IN.TXT");
    drives_ = "C=" + Host("c").string() + ";A=image:" + image;
    Dir("c/DMG");
    return image;
  }

  // Where an entry of the root lies, by the 11 bytes of its name.
  static std::size_t EntryOf(const std::string& image, const std::string& stored) {
    return fattools::readBytes(image, kRoot, 224 * 32).find(stored) + kRoot;
  }

  static constexpr std::size_t kRoot = 19 * 512;
};

TEST_F(DamagedImage, ReadingDamageIsAGeneralFailureOfTheSourceAndLeavesNoTarget) {
  struct Case {
    const char* what;
    const char* line;
    const char* source;
  };
  const Case cases[] = {
      {"TYPE of a looping chain", "TYPE A:\\LOOP.TXT", "A:\\LOOP.TXT"},
      {"TYPE past the last cluster", "TYPE A:\\FAR.TXT", "A:\\FAR.TXT"},
      {"XCOPY of a looping chain", "XCOPY A:\\LOOP.TXT C:\\DMG", "A:\\LOOP.TXT"},
      {"COPY past the last cluster", "COPY A:\\FAR.TXT C:\\DMG", "A:\\FAR.TXT"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    TearDown();
    SetUp();
    std::string image = MakeImage();
    fattools::setFatEntry(image, 17, 12);  // LOOP.TXT's last cluster leads to its first
    // FAR.TXT starting at cluster 3840, past the last.
    fattools::patch(image, EntryOf(image, "FAR     TXT") + 26, std::string("\x00\x0F", 2));
    std::string before = fattools::readBytes(image, 0, 1474560);
    Start("F");
    EXPECT_NE(Run(test.line), 0);
    std::string screen = Screen();
    EXPECT_NE(screen.find("General failure reading drive A\nAbort, Retry, Fail?F"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find(std::string("General failure - ") + test.source), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("Access denied"), std::string::npos) << screen;
    EXPECT_TRUE(Tree("c/DMG").empty());
    EXPECT_EQ(fattools::readBytes(image, 0, 1474560), before);
  }
}

TEST_F(DamagedImage, WritesAreRefusedAsOnAWriteProtectedDiskette) {
  std::string image = MakeImage();
  fattools::patch(image, EntryOf(image, "SUB        "),
                  std::string(11, ' '));  // SUB's name blanked
  std::string before = fattools::readBytes(image, 0, 1474560);
  File("c/NEW.TXT", "new");
  Start("FF");
  EXPECT_NE(Run("COPY C:\\NEW.TXT A:\\"), 0);
  EXPECT_NE(Screen().find("Write protect error writing drive A\nAbort, Retry, Fail?F"),
            std::string::npos)
      << Screen();
  EXPECT_NE(Run("DEL A:\\INTACT.TXT"), 0);
  // What is intact reads; a walk never enters the nameless directory.
  EXPECT_EQ(Run("XCOPY A:\\ C:\\DMG /S"), 0);
  EXPECT_EQ(Read("c/DMG/INTACT.TXT"), std::string(5000, 'i'));
  EXPECT_EQ(Read("c/DMG/LOOP.TXT"), std::string(3000, 'l'));
  EXPECT_EQ(Tree("c/DMG").size(), 3u);
  EXPECT_EQ(fattools::readBytes(image, 0, 1474560), before);
  EXPECT_EQ(fattools::mtype(image, "::INTACT.TXT"), std::string(5000, 'i'));
}

}  // namespace

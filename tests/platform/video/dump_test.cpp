/*
 * Checks the dumps written to the directory that KV_SCREEN_DUMP names: the characters as UTF-8, a
 * hex colour digit per cell and a PNG of the pixels. Tests draw, ask for a dump and read the files
 * back with the small readers at the top. The fixture sets the variable to a temporary directory
 * before the machine exists and resets the machine afterwards. One test runs this program again as
 * a child process that draws on the same machine and shares its dump numbers.
 */
#include "tests/platform/video/video_test_support.h"
// After the support header, which brings the run-time header in first.
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/video/video.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using videotest::writeText;

struct Png {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  // Points at the red byte, with green and blue after it. Rows are packed top down, and x and y
  // must lie inside the image.
  const std::uint8_t* at(int x, int y) const { return &rgb[(y * width + x) * 3]; }
};

// Records a failure and returns a 0 by 0 image when the file cannot be read, so callers assert the
// size before they use at().
Png readPng(const fs::path& path) {
  Png result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read " << path;
    return result;
  }
  // Must come before the size is computed: it asks libpng to convert to three bytes per pixel, and
  // PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGB;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) << path;
  return result;
}

std::vector<std::string> readLines(const fs::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  // getline drops the line ends, so whether the last line has one can be seen just through
  // readAll.
  for (std::string line; std::getline(file, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::string readAll(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Characters of a UTF-8 line, each as its own string.
std::vector<std::string> characters(const std::string& line) {
  std::vector<std::string> result;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t length = 1;
    // Bytes of the form 10xxxxxx continue a character: ─ is E2 94 80 and comes out as one string
    // of three bytes.
    while (i + length < line.size() && (line[i + length] & 0xC0) == 0x80) {
      ++length;
    }
    result.push_back(line.substr(i, length));
    i += length;
  }
  return result;
}

class ScreenDump : public videotest::VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    // Before the machine exists, so this process ends with a final dump.
    ::setenv("KV_SCREEN_DUMP", directory_.c_str(), 1);
  }
  void TearDown() override {
    kv::Machine::resetForTesting();  // drops the final dump of this process
    ::unsetenv("KV_SCREEN_DUMP");
  }
  kvtest::TempTree tree_{"kv-video-dump"};
  // Needs tree_ to be built already, so it has to stay declared after it.
  const fs::path directory_ = tree_.path();
};

TEST_F(ScreenDump, GraphicsModeTextAndColoursShowTheTextView) {
  gfx::_setvideomode(gfx::_VRES16COLOR);
  // Written and then cleared, so that the blank row 3 below shows the clear emptied the text view
  // too.
  writeText(3, 0, "gone", 12);
  gfx::_clearscreen(gfx::_GCLEARSCREEN);
  writeText(0, 0, "Hi", 14);
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  writeText(2, 5, std::string("\x01\x00\x7F", 3), 1);
  writeText(2, 6, std::string(1, '\0'), 9);
  writeText(29, 79, "\xC4", 15);
  kv::writeScreenDump("snap");

  std::vector<std::string> text = readLines(directory_ / "snap.txt");
  ASSERT_EQ(text.size(), 30u);
  for (const std::string& line : text) {
    ASSERT_EQ(characters(line).size(), 80u) << line;
  }
  std::vector<std::string> row2 = characters(text[2]);
  EXPECT_EQ(text[0].substr(0, 3), "Hi ");
  EXPECT_EQ(row2[5], "☺");
  EXPECT_EQ(row2[6], " ");  // code 0 shows as a blank
  EXPECT_EQ(row2[7], "⌂");
  EXPECT_EQ(characters(text[29])[79], "─");
  EXPECT_EQ(text[3], std::string(80, ' '));

  std::vector<std::string> colours = readLines(directory_ / "snap.color");
  ASSERT_EQ(colours.size(), 30u);
  EXPECT_EQ(colours[0], "EE" + std::string(78, '.'));
  // Columns 4 to 8: code 0 at column 6 looks blank in the text but keeps its colour 9, while cells
  // without text are dots.
  EXPECT_EQ(colours[2].substr(4, 5), ".191.");
  EXPECT_EQ(colours[29].substr(78), ".F");
  EXPECT_EQ(readAll(directory_ / "snap.txt").back(), '\n');
}

TEST_F(ScreenDump, GraphicsModePngIsTheScreenThroughThePalette) {
  gfx::_setvideomode(gfx::_VRES16COLOR);
  // Blue is in the high byte and red in the low one. Scaled by 255 / 63, red 1 gives 4.05, green
  // 32 gives 129.5 and blue 63 gives 255.
  gfx::_remappalette(14, 63 << 16 | 32 << 8 | 1);
  gfx::_setbkcolor(0x2A0000);
  gfx::_setcolor(14);
  gfx::_rectangle(gfx::_GFILLINTERIOR, 600, 400, 639, 479);
  kv::writeScreenDump("snap");

  Png png = readPng(directory_ / "snap.png");
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  const std::uint8_t* yellow = png.at(639, 479);
  EXPECT_EQ(yellow[0], 4);  // six-bit intensities scaled to eight, rounded
  EXPECT_EQ(yellow[1], 130);
  EXPECT_EQ(yellow[2], 255);
  // Nothing was drawn here, so the pixel shows the background colour: blue 0x2A is 42, and 42 *
  // 255 / 63 = 170.
  const std::uint8_t* background = png.at(0, 0);
  EXPECT_EQ(background[0], 0);
  EXPECT_EQ(background[1], 0);
  EXPECT_EQ(background[2], 170);
}

TEST_F(ScreenDump, TextModeShowsTheTextBufferOn640By400) {
  gfx::_setvideomode(gfx::_TEXTC80);
  writeText(0, 0, "\xDB", 0x1E);
  writeText(0, 1, " ", 0x4F);
  writeText(24, 79, "z", 0x0A);
  kv::writeScreenDump("text");

  std::vector<std::string> text = readLines(directory_ / "text.txt");
  ASSERT_EQ(text.size(), 25u);
  EXPECT_EQ(characters(text[0])[0], "█");
  EXPECT_EQ(characters(text[24])[79], "z");
  std::vector<std::string> colours = readLines(directory_ / "text.color");
  ASSERT_EQ(colours.size(), 25u);
  // Foreground digits: E from 0x1E, F from 0x4F, and 7 for an untouched blank, which in a text
  // mode has a colour and so is no dot.
  EXPECT_EQ(colours[0].substr(0, 3), "EF7");
  EXPECT_EQ(colours[24].substr(79), "A");

  Png png = readPng(directory_ / "text.png");
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 400);
  EXPECT_EQ(png.at(0, 0)[0], 255);  // block in yellow
  EXPECT_EQ(png.at(0, 0)[2], 85);
  EXPECT_EQ(png.at(8, 0)[0], 170);  // blank on red
  EXPECT_EQ(png.at(8, 0)[1], 0);
}

TEST_F(ScreenDump, NumberedAcrossProcessesAndFinalWhenAProcessEnds) {
  gfx::_setvideomode(gfx::_VRES16COLOR);
  writeText(0, 0, "parent", 14);
  kv::writeNumberedDump();

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child goes straight to exec. Should that fail, _exit leaves without running the exit
  // handlers copied from the parent, and 99 fails the status check below.
  if (child == 0) {
    // A program started on this machine: it inherits KV_MACHINE and KV_SCREEN_DUMP.
    const char* self = "/proc/self/exe";
    ::execl(self, self, "--gtest_filter=ScreenDumpChild.*", nullptr);
    ::_exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  kv::writeNumberedDump();

  // One count serves both processes: 01 is the parent's, 02 the child's and 03 the parent's again,
  // which by then sees the child's text. A child that skipped its test would also exit with 0, but
  // 02 would then show parent.
  EXPECT_EQ(readLines(directory_ / "01.txt")[0].substr(0, 6), "parent");
  EXPECT_EQ(readLines(directory_ / "02.txt")[0].substr(0, 6), "child ");
  EXPECT_EQ(readLines(directory_ / "03.txt")[0].substr(0, 6), "child ");
  // The child wrote its final dump as it ended, after its last change.
  EXPECT_EQ(readLines(directory_ / "final.txt")[1].substr(0, 4), "done");
  for (const char* name : {"01", "02", "03", "final"}) {
    for (const char* extension : {".txt", ".color", ".png"}) {
      EXPECT_TRUE(fs::exists(directory_ / (std::string(name) + extension))) << name << extension;
    }
  }
  for (const auto& entry : fs::directory_iterator(directory_)) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

// A plain TEST, so no fixture replaces the inherited KV_SCREEN_DUMP or resets the machine.
TEST(ScreenDumpChild, DumpsAndEnds) {
  if (std::getenv("KV_MACHINE") == nullptr || std::getenv("KV_SCREEN_DUMP") == nullptr) {
    GTEST_SKIP() << "runs as the child of NumberedAcrossProcessesAndFinalWhenAProcessEnds";
  }
  // The trailing blank covers the last letter of the word parent, which is still on the screen.
  writeText(0, 0, "child ", 10);
  kv::writeNumberedDump();
  // Comes after the numbered dump, so the child's 02 lacks it and final.txt must have it.
  writeText(1, 0, "done", 10);
}

TEST_F(ScreenDump, ADirectoryThatCannotBeWrittenIsReportedAndTheProgramGoesOn) {
  // With a regular file in the directory's place, no dump file can be created under that path.
  fs::path notADirectory = directory_ / "file";
  std::ofstream(notADirectory) << "x";
  ::setenv("KV_SCREEN_DUMP", notADirectory.c_str(), 1);
  writeText(0, 0, "x", 14);
  ::testing::internal::CaptureStderr();
  kv::writeScreenDump("snap");
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("cannot write"), std::string::npos) << errors;
  EXPECT_EQ(readAll(notADirectory), "x");
  writeText(0, 1, "y", 14);  // the machine still works
  EXPECT_EQ(videotest::viewRow(video(), 0, 0, 2), "xy");
}

TEST_F(ScreenDump, NothingIsWrittenWithoutADumpDirectory) {
  ::unsetenv("KV_SCREEN_DUMP");
  writeText(0, 0, "x", 14);
  kv::writeNumberedDump();
  kv::writeScreenDump("snap");
  // Runs what the end of a process would run, which must not leave a final dump either.
  kv::runProcessEndHooks();
  EXPECT_EQ(video().dumpCount, 0u);
  EXPECT_TRUE(fs::is_empty(directory_));
}

}  // namespace

/*
 * Runs the menu program against a scratch directory and turns what it leaves there into values a
 * test can compare. RunKvmenu hands the keys, drives and dump directory over as environment
 * variables and returns once the child has ended. ReadScreen and ReadPicture then load a dump by
 * name from the run's dump_dir, so they come after the run. A dump that cannot be opened gives an
 * empty screen or a picture of width 0, not an error.
 */
#include "session.h"

#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_program.h"

namespace session {

namespace fs = std::filesystem;

static std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

RunResult RunKvmenu(const Options& options, const TempTree& scratch) {
  RunResult run;
  run.dump_dir = scratch.dir("dump");
  testsupport::ProgramRun program;
  program.env["KV_KEYS"] = options.keys;
  program.env["KV_SCREEN_DUMP"] = run.dump_dir;
  program.env["KV_DRIVES"] = "C=" + options.drive_c;
  if (!options.mouse) program.env["KV_MOUSE"] = "0";
  // Written last, so a test's own variables replace the ones set above.
  for (const auto& [name, value] : options.env) program.env[name] = value;
  program.keep_machine = options.share_machine;
  program.stderr_path = scratch.path() + "/stderr.txt";
  program.directory = options.drive_c;
  run.status =
      testsupport::RunProgram(options.program.empty() ? "kvmenu" : options.program, program);
  run.stderr_text = Slurp(program.stderr_path);
  return run;
}

static std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Screen ReadScreen(const std::string& dump_dir, const std::string& name) {
  Screen screen;
  screen.text = Lines(Slurp(dump_dir + "/" + name + ".txt"));
  screen.colour = Lines(Slurp(dump_dir + "/" + name + ".color"));
  return screen;
}

// Cells of a line; a non-ASCII cell (a UTF-8 sequence) reads as '?'.
static std::string Cells(const std::string& line) {
  // One character per cell keeps string indexes equal to columns: the three bytes E2 94 80 become
  // a single '?'.
  std::string cells;
  for (size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    size_t n = 1;
    if (c >= 0xF0)
      n = 4;
    else if (c >= 0xE0)
      n = 3;
    else if (c >= 0xC0)
      n = 2;
    cells += n == 1 ? static_cast<char>(c) : '?';
    i += n;
  }
  return cells;
}

// Rows and columns count from 1. A row outside the dump gives an empty string, but a column more
// than one past the line's end makes substr throw.
std::string Screen::Text(int row, int col, int count) const {
  if (row < 1 || row > static_cast<int>(text.size())) return {};
  return Cells(text[row - 1]).substr(col - 1, count);
}

std::string Screen::Colours(int row, int col, int count) const {
  if (row < 1 || row > static_cast<int>(colour.size())) return {};
  return colour[row - 1].substr(col - 1, count);
}

bool Screen::Blank() const {
  for (const std::string& line : text) {
    if (line.find_first_not_of(' ') != std::string::npos) return false;
  }
  // A screen without lines is not blank, so a missing dump cannot pass for a cleared screen.
  return !text.empty();
}

Picture ReadPicture(const std::string& dump_dir, const std::string& name) {
  Picture picture;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  const std::string path = dump_dir + "/" + name + ".png";
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // On failure width and height stay 0 although rgb already has its full size, so judge success by
  // the width.
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  return picture;
}

// x and y count from 0 and are not checked against the size. In a picture 640 wide, (2, 1) starts
// at byte 3 * 642 = 1926.
unsigned Picture::Pixel(int x, int y) const {
  const size_t at = 3 * (static_cast<size_t>(y) * width + x);
  return rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2];
}

}  // namespace session

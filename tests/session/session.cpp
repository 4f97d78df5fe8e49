/*
 * Runs a program as a child process with a scripted environment, then reads back the text, colours
 * and pictures it dumped. RunKvmenu puts the dump directory and the captured stderr inside the
 * caller's TempTree, waits for the child to end and returns the directory's path. ReadScreen and
 * ReadPicture take that path, so the TempTree must outlive them: its destructor deletes the whole
 * tree. The Screen and Picture they return hold their own copies of the data.
 */
#include "session.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace session {

namespace fs = std::filesystem;

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "kvsession-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards; on failure path_
  // stays empty and the destructor removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempTree::~TempTree() {
  if (!path_.empty()) fs::remove_all(path_);
}

std::string TempTree::dir(const std::string& relative) const {
  const fs::path p = fs::path(path_) / relative;
  fs::create_directories(p);
  return p.string();
}

void TempTree::file(const std::string& relative, const std::string& bytes) const {
  const fs::path p = fs::path(path_) / relative;
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes are written before a
  // program can look for them.
  std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string.
static std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

RunResult RunKvmenu(const Options& options, const TempTree& scratch) {
  RunResult run;
  run.dump_dir = scratch.dir("dump");
  const std::string err_path = scratch.path() + "/stderr.txt";

  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; e++) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    // Inherited KV_ settings are dropped so the caller's shell cannot steer the run; KV_MACHINE
    // passes only with share_machine.
    if (entry.rfind("KV_", 0) == 0 &&
        !(options.share_machine && entry.rfind("KV_MACHINE=", 0) == 0))
      continue;
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  vars["KV_KEYS"] = options.keys;
  vars["KV_SCREEN_DUMP"] = run.dump_dir;
  vars["KV_DRIVES"] = "C=" + options.drive_c;
  if (!options.mouse) vars["KV_MOUSE"] = "0";
  // Applied last, so options.env overrides both inherited variables and the KV_ values set above.
  for (const auto& [name, value] : options.env) vars[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : vars) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp points into the strings of entries, which must not grow or change before posix_spawn.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string program =
      options.program.empty() ? std::string(KV_BIN_DIR) + "/kvmenu" : options.program;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, options.drive_c.c_str());
  // A group of its own, so that a program it started and that hangs is
  // killed with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error itself; a failed start leaves status at its initial value.
  if (spawned != 0) return run;

  int wstatus = 0;
  for (int waited_ms = 0;; waited_ms += 10) {
    if (waitpid(pid, &wstatus, WNOHANG) == pid) break;
    // Counts sleeps of 10 ms, not clock time: the kill comes when waited_ms reaches 60010, after
    // about a minute.
    if (waited_ms > 60000) {
      kill(-pid, SIGKILL);
      // Reaps the killed child; its status is then a signal, so run.status keeps its initial
      // value.
      waitpid(pid, &wstatus, 0);
      break;
    }
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  run.stderr_text = Slurp(err_path);
  return run;
}

static std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  // A final newline adds no empty line: "a\nb\n" gives two lines, empty text none.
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
  std::string cells;
  for (size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    size_t n = 1;
    // The lead byte gives the sequence's length: C3 A9 adds one '?' and moves i by 2, keeping
    // string index and screen column equal.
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

std::string Screen::Text(int row, int col, int count) const {
  if (row < 1 || row > static_cast<int>(text.size())) return {};
  // Rows and columns count from 1; substr throws when col lies more than one past the line's end.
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
  // A dump without lines, such as a missing file, does not count as blank.
  return !text.empty();
}

Picture ReadPicture(const std::string& dump_dir, const std::string& name) {
  Picture picture;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  const std::string path = dump_dir + "/" + name + ".png";
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  // Must be set between the two libpng calls, since PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  return picture;
}

unsigned Picture::Pixel(int x, int y) const {
  // Rows are packed without padding, three bytes a pixel: at width 640, pixel (2, 1) starts at 3 *
  // 642 = 1926. The result is 0xRRGGBB.
  const size_t at = 3 * (static_cast<size_t>(y) * width + x);
  return rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2];
}

}  // namespace session

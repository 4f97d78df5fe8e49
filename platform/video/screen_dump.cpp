// Headless screen dumps: the text view as text and colours, the screen as PNG.
#include <dlfcn.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/host_io.h"
#include "platform/core/machine.h"
#include "platform/core/shown_text.h"
#include "platform/video/screen.h"
#include "platform/video/video.h"

namespace kv {

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// The screen as shown: 640x480 in mode 18, 640x400 in the text modes.
Image renderScreen(const VideoMemory& video) {
  Image image;
  image.width = kScreenWidth;
  image.height = shownHeight(video.mode);
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  std::uint8_t* pixel = image.rgb.data();
  std::uint32_t row[kScreenWidth];
  for (int y = 0; y < image.height; ++y) {
    shownRow(video, y, row);
    for (std::uint32_t rgb : row) {
      *pixel++ = static_cast<std::uint8_t>(rgb >> 16);
      *pixel++ = static_cast<std::uint8_t>(rgb >> 8);
      *pixel++ = static_cast<std::uint8_t>(rgb);
    }
  }
  return image;
}

// The text view, one line per text row, each cell as `show` gives it.
template <typename Show>
std::string describeView(const VideoMemory& video, Show show) {
  std::string text;
  for (int row = 0; row < textRows(video.mode); ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      text += show(viewCell(video, row, column));
    }
    text += '\n';
  }
  return text;
}

std::string viewText(const VideoMemory& video) {
  return describeView(video, [](const TextViewCell& cell) {
    return cell.present ? cp437ToUtf8(cell.character) : " ";
  });
}

std::string viewColours(const VideoMemory& video) {
  return describeView(video, [](const TextViewCell& cell) {
    return cell.present ? "0123456789ABCDEF"[cell.colour & 15] : '.';
  });
}

#define KV_TEXT(x) #x
#define KV_NUMBER_TEXT(x) KV_TEXT(x)

// libpng, loaded at the first dump: the many runs that write none map
// neither it nor the compression and maths libraries it brings.
struct PngLibrary {
  decltype(&png_create_write_struct) createWriteStruct;
  decltype(&png_create_info_struct) createInfoStruct;
  decltype(&png_destroy_write_struct) destroyWriteStruct;
  decltype(&png_set_longjmp_fn) setLongjmpFn;
  decltype(&png_init_io) initIo;
  decltype(&png_set_compression_level) setCompressionLevel;
  decltype(&png_set_IHDR) setIhdr;
  decltype(&png_write_info) writeInfo;
  decltype(&png_write_image) writeImage;
  decltype(&png_write_end) writeEnd;
};

// The library the headers were made for; null, with the reason told once,
// when it cannot be had.
const PngLibrary* pngLibrary() {
  static PngLibrary library;  // entry points only: nothing to let go at the end
  static const bool loaded = [] {
    constexpr const char* kName =
        "libpng" KV_NUMBER_TEXT(PNG_LIBPNG_VER_DLLNUM) ".so." KV_NUMBER_TEXT(PNG_LIBPNG_VER_SONUM);
    void* handle = ::dlopen(kName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      std::fprintf(stderr, "screen dump: %s\n", ::dlerror());
      return false;
    }
    bool complete = true;
    auto resolve = [&](auto& entry, const char* symbol) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(::dlsym(handle, symbol));
      complete = complete && entry != nullptr;
    };
    resolve(library.createWriteStruct, "png_create_write_struct");
    resolve(library.createInfoStruct, "png_create_info_struct");
    resolve(library.destroyWriteStruct, "png_destroy_write_struct");
    resolve(library.setLongjmpFn, "png_set_longjmp_fn");
    resolve(library.initIo, "png_init_io");
    resolve(library.setCompressionLevel, "png_set_compression_level");
    resolve(library.setIhdr, "png_set_IHDR");
    resolve(library.writeInfo, "png_write_info");
    resolve(library.writeImage, "png_write_image");
    resolve(library.writeEnd, "png_write_end");
    if (!complete) {
      std::fprintf(stderr, "screen dump: %s lacks a function it needs\n", kName);
    }
    return complete;
  }();
  return loaded ? &library : nullptr;
}

bool writePng(std::FILE* file, const Image& image) {
  const PngLibrary* library = pngLibrary();
  if (library == nullptr) {
    return false;
  }
  png_structp png = library->createWriteStruct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? library->createInfoStruct(png) : nullptr;
  if (info == nullptr) {
    library->destroyWriteStruct(&png, nullptr);
    return false;
  }
  std::vector<png_bytep> rows(image.height);
  for (int y = 0; y < image.height; ++y) {
    rows[y] = const_cast<png_bytep>(&image.rgb[static_cast<std::size_t>(y) * image.width * 3]);
  }
  // What png_jmpbuf() does, through the loaded library.
  if (setjmp(*library->setLongjmpFn(png, std::longjmp, sizeof(std::jmp_buf)))) {
    library->destroyWriteStruct(&png, &info);
    return false;
  }
  library->initIo(png, file);
  library->setCompressionLevel(png, 1);  // dumps are frequent; size matters little
  library->setIhdr(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  library->writeInfo(png, info);
  library->writeImage(png, rows.data());
  library->writeEnd(png, nullptr);
  library->destroyWriteStruct(&png, &info);
  return true;
}

// Writes beside the target and renames, so a reader never sees half a file.
// The temporary file is made new (never an existing name, nor a link planted
// in a shared directory).
template <typename Writer>
void writeAtomically(const std::string& path, Writer write) {
  std::string temporary = path + ".tmpXXXXXX";
  FileDescriptor descriptor(::mkstemp(temporary.data()));
  std::FILE* file = descriptor.valid() ? ::fdopen(descriptor.get(), "wb") : nullptr;
  if (file == nullptr) {
    int error = errno;
    std::fprintf(stderr, "screen dump: cannot write %s: %s\n", shownText(path).c_str(),
                 std::strerror(error));
    if (descriptor.valid()) {
      std::remove(temporary.c_str());
    }
    return;
  }
  ::fchmod(descriptor.get(), 0644);
  descriptor.release();  // the stream closes it from here on
  bool written = write(file);
  if (std::fclose(file) != 0) {
    written = false;
  }
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "screen dump: cannot write %s\n", shownText(path).c_str());
    std::remove(temporary.c_str());
  }
}

bool writeString(std::FILE* file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

const char* dumpDirectory() {
  const char* directory = std::getenv("KV_SCREEN_DUMP");
  return directory != nullptr && *directory != '\0' ? directory : nullptr;
}

void writeFinalDump() { writeScreenDump("final"); }

}  // namespace

void writeScreenDump(const char* name) {
  const char* directory = dumpDirectory();
  if (directory == nullptr) {
    return;
  }
  auto snapshot = std::make_unique<VideoMemory>();
  {
    Machine::Lock lock(Machine::instance());
    std::memcpy(snapshot.get(), &machine().video, sizeof(VideoMemory));
  }
  ::mkdir(directory, 0777);  // the one level a script may leave to us
  std::string base = std::string(directory) + "/" + name;
  Image image = renderScreen(*snapshot);
  // The text goes last: once it is there, the other two are complete.
  writeAtomically(base + ".png", [&](std::FILE* file) { return writePng(file, image); });
  writeAtomically(base + ".color",
                  [&](std::FILE* file) { return writeString(file, viewColours(*snapshot)); });
  writeAtomically(base + ".txt",
                  [&](std::FILE* file) { return writeString(file, viewText(*snapshot)); });
}

void writeNumberedDump() {
  if (dumpDirectory() == nullptr) {
    return;
  }
  unsigned number;
  {
    Machine::Lock lock(Machine::instance());
    number = ++machine().video.dumpCount;
  }
  char name[16];
  std::snprintf(name, sizeof name, "%02u", number);
  writeScreenDump(name);
}

void startVideoProcess() {
  int mode;
  {
    Machine::Lock lock(Machine::instance());
    mode = machine().video.mode;
  }
  startGraphicsLibrary(mode);
  if (dumpDirectory() != nullptr) {
    onProcessEnd(writeFinalDump);
  }
}

}  // namespace kv

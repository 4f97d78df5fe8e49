/*
 * Answers --help and --version on standard output and then ends the process; with other arguments
 * it returns and the program carries on. The Program value picks one row of a constant table, and
 * that row's texts fill the help page around an environment list common to all rows. The help
 * closes with the path of a README, looked up on the disk at that moment.
 */
#include "platform/host_options.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/exit_status.h"
#include "platform/programs/programs.h"

namespace kv {

namespace {

// The texts go into printHelp's formats as they stand: about brings its own final newline, while
// exitStatus is a phrase inside a sentence and has no full stop.
struct ProgramPage {
  const char* name;
  const char* usage;
  const char* about;
  const char* exitStatus;
};

// answerHostOptions uses the number of a Program value as the index here, unchecked, so the rows
// must keep the order of those values.
constexpr ProgramPage kPages[] = {
    {"kvmenu", "kvmenu",
     "A full-screen menu for disk and file chores on DOS drives: backup, restore,\n"
     "copy, xcopy, file listing, diskcopy, erase, create, resize, tree. It takes\n"
     "no arguments; it starts in the root of C: and ends with ESC at \"Enter\n"
     "Function Code\".\n",
     "0 when ended"},
    {"kvtally", "kvtally DRIVE FROM_BYTES TO_BYTES SETTINGS",
     "The diskette estimator KVMENU starts before a copy to a diskette drive: the\n"
     "kind of diskette in DRIVE, the byte totals, its room and the diskettes\n"
     "TO_BYTES needs. SETTINGS: 12 characters of colours, page and mouse choice.\n",
     "1 when the figures were shown, 0 when DRIVE or its diskette is not known"},
    {"kvcommand", "kvcommand [/C LINE]",
     "The command interpreter KVMENU runs DOS commands in (DIR, CD, MD, RD, TYPE,\n"
     "VOL, VER, COPY, DEL, REN, XCOPY, DISKCOPY, TREE, BACKUP, RESTORE, CLS,\n"
     "EXIT, a drive change). With /C it runs LINE and ends with its status;\n"
     "without, it prompts and runs the lines typed until EXIT.\n",
     "the status of the line run with /C, else 0"},
};

constexpr const char* kEnvironment =
    "  KV_DRIVES       the drives: X=DIR, X=floppy:KIND:BOX, X=image:PATH or\n"
    "                  X=disk:PATH[@N] (a hard-disk image, its N-th DOS\n"
    "                  partition), separated by ';' (without it C: is the\n"
    "                  current directory and A:, B: are diskette boxes under\n"
    "                  $XDG_DATA_HOME/kvmenu)\n"
    "  KV_KEYS         a key script typed instead of the keyboard (no terminal)\n"
    "  KV_KEYS_FILE    a file holding a key script\n"
    "  KV_MOUSE        0 for no mouse driver\n"
    "  KV_SCREEN_DUMP  the directory the screen dumps are written to\n"
    "  KV_PROGRAM_DIR  where kvtally and kvcommand are found (default: beside\n"
    "                  the running program)\n"
    "  KV_MACHINE      set by the program that made the machine, for the\n"
    "                  programs it starts\n"
    "  COMSPEC         the command interpreter (default C:\\DOS\\COMMAND.COM)\n"
    "  KV_PRESENT      window or terminal: where the screen is shown (--window\n"
    "                  first on a command line is the same as window)\n"
    "  TERM, COLORTERM the terminal's kind and colours\n";

// The path of a file that is there, without its "..".
std::optional<std::string> existingFile(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so it must be released with
  // free, not delete.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  struct ::stat info {};
  // The null test must come first, since stat reads the resolved path. A directory of that name
  // counts as absent.
  if (resolved == nullptr || ::stat(resolved.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return std::string(resolved.get());
}

// The README installed with the programs, else the one of the source tree
// they were built from.
std::string readmePath() {
  // From /usr/bin this tries /usr/bin/../share/doc/kvmenu/README.md and gives back
  // /usr/share/doc/kvmenu/README.md.
  if (auto installed = existingFile(executableDirectory() + "/../share/doc/kvmenu/README.md")) {
    return *installed;
  }
  return existingFile(KV_SOURCE_README).value_or("the README.md of the source");
}

void printHelp(const ProgramPage& page) {
  std::printf("Usage: %s\n       %s --window ...\n       %s --help | --version\n\n%s\n", page.usage,
              page.name, page.name, page.about);
  std::printf("Environment (shared by the three programs):\n%s\n", kEnvironment);
  std::printf(
      "Exit status: %s; %d for a bad drive map or key script, %d when a key\n"
      "script is used up, %d after Ctrl-C.\n\n",
      page.exitStatus, kExitBadSetup, kExitScriptExhausted, kExitInterrupted);
  std::printf("More in man %s and in %s\n", page.name, readmePath().c_str());
}

}  // namespace

void answerHostOptions(int argc, char** argv, Program program) {
  // Only a lone argument is answered: "kvmenu --help" prints the page, but with a second word
  // after it the arguments are left to the program.
  if (argc != 2) {
    return;
  }
  const ProgramPage& page = kPages[static_cast<int>(program)];
  if (std::strcmp(argv[1], "--help") == 0) {
    printHelp(page);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", page.name, KV_VERSION);
  } else {
    return;
  }
  // Output is buffered, so a failed write may show only at the flush. Flushing here turns such a
  // failure into status 1, where the flush inside exit would lose it.
  std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

}  // namespace kv

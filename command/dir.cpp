#include <csignal>
#include <cstdio>
#include <cstring>

#include "command/interpreter.h"
#include "command/keys.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

constexpr int kLinesPerPage = 23;  // of the 25 rows, the question takes the rest
constexpr int kWideColumns = 5;

int pausing;
int lines_shown;

// Each line goes out in one piece: a listing of hundreds of entries costs
// one console write per line.
void ShowLine(const char* text) {
  dos::printf("%s\n", text);
  if (pausing && ++lines_shown == kLinesPerPage) {
    dos::printf("Strike a key when ready . . .");
    if (ReadKey() == keys::kControlC) {
      NoteBreak(SIGINT);  // the listing stops at its next entry
    }
    dos::printf("\n");
    lines_shown = 0;
  }
}

// A name's two columns, "NOTES    TXT", as the directory held it: the base
// (of length characters) and the extension; . and .. stay whole.
struct NameParts {
  int length;
  const char* extension;
};

NameParts PartsOf(const char* name) {
  const char* dot = name[0] == '.' ? nullptr : std::strchr(name, '.');
  int length = dot != nullptr ? static_cast<int>(dot - name) : static_cast<int>(std::strlen(name));
  return {length, dot != nullptr ? dot + 1 : ""};
}

void NameColumns(const char* name, char* out) {
  NameParts parts = PartsOf(name);
  std::snprintf(out, 13, "%-8.*s %-3s", parts.length, name, parts.extension);
}

void ShowEntry(const dos::find_t& found) {
  NameParts parts = PartsOf(found.name);
  int hour = found.wr_time >> 11;
  int minute = (found.wr_time >> 5) & 0x3F;
  int twelve = hour % 12 == 0 ? 12 : hour % 12;
  int month = (found.wr_date >> 5) & 0x0F;
  int day = found.wr_date & 0x1F;
  int year = (80 + (found.wr_date >> 9)) % 100;
  char noon = hour < 12 ? 'a' : 'p';
  char line[80];
  if ((found.attrib & dos::_A_SUBDIR) != 0) {
    std::snprintf(line, sizeof line, "%-8.*s %-3s <DIR>     %2d-%02d-%02d  %2d:%02d%c",
                  parts.length, found.name, parts.extension, month, day, year, twelve, minute,
                  noon);
  } else {
    std::snprintf(line, sizeof line, "%-8.*s %-3s%9lu  %2d-%02d-%02d  %2d:%02d%c", parts.length,
                  found.name, parts.extension, static_cast<unsigned long>(found.size), month, day,
                  year, twelve, minute, noon);
  }
  ShowLine(line);
}

}  // namespace

// DIR [drive:][path][name] [/P] [/W]: the entries of a directory with sizes
// and time stamps, or only their names five to a line.
int CmdDir(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "PW", 0, 1, &parsed)) {
    return 1;
  }
  pausing = HasSwitch(&parsed, 'P');
  lines_shown = 0;
  int wide = HasSwitch(&parsed, 'W');
  const char* given = parsed.count > 0 ? parsed.param[0] : "";
  int drive = ReadyDrive(given, "reading");
  char directory[kMaxPath + 1];
  char name[kMaxPath + 1];
  if (drive == 0 || !SearchParts(given, directory, name)) {
    return 1;
  }
  // DIR NOTES means NOTES.*, DIR .TXT means *.TXT.
  char pattern[kMaxPath + 4];
  const char* dot = std::strchr(name, '.');
  std::snprintf(pattern, sizeof pattern, "%s%s%s", name[0] == '.' ? "*" : "", name,
                dot == nullptr ? ".*" : "");

  dos::printf("\n");
  ShowVolume(drive);
  char heading[kMaxPath + 16];
  std::snprintf(heading, sizeof heading, " Directory of  %s", directory);
  ShowLine(heading);
  ShowLine("");
  char search[kJoinSize];
  JoinPath(directory, pattern, search);
  int count = 0;
  char row[kWideColumns * 16 + 1] = "";  // of the wide listing
  dos::find_t found;
  for (unsigned more = dos::_dos_findfirst(search, dos::_A_SUBDIR, &found); more == 0;
       more = dos::_dos_findnext(&found)) {
    if (Stopped()) {
      return 1;
    }
    count++;
    if (!wide) {
      ShowEntry(found);
      continue;
    }
    char columns[13];
    NameColumns(found.name, columns);
    std::strcat(row, columns);
    if (count % kWideColumns == 0) {
      ShowLine(row);
      row[0] = '\0';
    } else {
      std::strcat(row, "    ");
    }
  }
  if (wide && count % kWideColumns != 0) {
    ShowLine(row);
  }
  if (count == 0) {
    dos::printf("%s\n", messages::kFileNotFound);
    return 1;
  }
  dos::diskfree_t figures;
  unsigned long free_bytes = 0;
  if (dos::_dos_getdiskfree(static_cast<unsigned>(drive), &figures) == 0) {
    free_bytes = static_cast<unsigned long>(figures.avail_clusters) * figures.sectors_per_cluster *
                 figures.bytes_per_sector;
  }
  dos::printf("%9d File(s) %9lu bytes free\n", count, free_bytes);
  return 0;
}

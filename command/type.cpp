/*
 * Writes one file to the screen in chunks, through a static buffer. Arguments, drive and file are
 * checked before the open, and a disk error in the open or a read can be tried again from its
 * question. Once the file is open, each way out closes it.
 */
#include "command/interpreter.h"
#include "command/messages.h"
#include "command/support.h"
#include "platform/dos.h"

namespace {

constexpr unsigned kChunk = 4096;
constexpr char kEndOfText = 0x1A;

char text_buffer[kChunk];

}  // namespace

// TYPE [drive:][path]name: a file's text on the screen, up to a Ctrl-Z.
int CmdType(const char* args) {
  CommandArgs parsed;
  if (!ParseArgs(args, "", 1, 1, &parsed) || !ReadyDrive(parsed.param[0], "reading")) {
    return 1;
  }
  const char* given = parsed.param[0];
  int handle = -1;
  if (HasWildcards(given) || !IsFile(given)) {
    dos::printf("%s - %s\n", messages::kFileNotFound, given);
    return 1;
  }
  while (dos::_dos_open(given, dos::O_RDONLY, &handle) != 0) {
    int answer = DiskErrorAnswer(given, "reading");
    if (answer != 'R') {
      // A negative answer means the open failed for a reason other than the disk, so no question
      // was shown.
      dos::printf("%s - %s\n", answer < 0 ? messages::kFileNotFound : "General failure", given);
      return 1;
    }
  }
  int status = 0;
  for (;;) {
    unsigned got = 0;
    if (dos::_dos_read(handle, text_buffer, kChunk, &got) != 0) {
      int answer = DiskErrorAnswer(given, "reading");
      if (answer == 'R') {
        continue;
      }
      dos::printf("\nGeneral failure - %s\n", given);
      status = 1;
      break;
    }
    if (got == 0) {
      break;
    }
    unsigned shown = 0;
    while (shown < got && text_buffer[shown] != kEndOfText) {
      dos::putch(static_cast<unsigned char>(text_buffer[shown++]));
    }
    // Stopping short of got means a Ctrl-Z was met, and nothing after it is read or shown.
    if (shown < got) {
      break;
    }
    if (Stopped()) {
      dos::_dos_close(handle);
      return 1;
    }
  }
  dos::_dos_close(handle);
  return status;
}

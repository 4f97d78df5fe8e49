// Interrupt 10h: the video BIOS functions the programs call.
#include <algorithm>
#include <cstring>

#include "platform/core/interrupts.h"
#include "platform/core/machine.h"
#include "platform/video/screen.h"

namespace kv {

namespace {

bool validPage(int page) { return page >= 0 && page < kVideoPages; }

void setCursor(VideoMemory& video, int page, int row, int column) {
  video.cursor[page].row = static_cast<std::uint8_t>(std::min(row, textRows(video.mode) - 1));
  video.cursor[page].column = static_cast<std::uint8_t>(std::min(column, kGridColumns - 1));
  ++video.generation;
}

// Function 09h: count copies from the cursor on, the cursor staying put.
void writeRepeated(VideoMemory& video, int page, std::uint8_t character, std::uint8_t attribute,
                   int count) {
  if (page != video.activePage) {
    return;  // a page never shown keeps no characters
  }
  int cell = video.cursor[page].row * kGridColumns + video.cursor[page].column;
  int end = std::min(cell + count, textRows(video.mode) * kGridColumns);
  for (; cell < end; ++cell) {
    writeCell(video, cell / kGridColumns, cell % kGridColumns, character, attribute);
  }
}

// Function 08h: what the cell at the cursor holds as far as the BIOS knows.
void readCell(const VideoMemory& video, int page, dos::REGS& out) {
  const CursorPosition& cursor = video.cursor[page];
  if (isTextMode(video.mode)) {
    std::uint16_t value = video.text[cursor.row][cursor.column];
    out.h.al = static_cast<std::uint8_t>(value & 0xFF);
    out.h.ah = static_cast<std::uint8_t>(value >> 8);
  } else {
    const TextViewCell& cell = video.view[cursor.row][cursor.column];
    out.h.al = cell.present ? cell.character : 0;
    out.h.ah = cell.present ? cell.colour : 0;
  }
}

}  // namespace

void initialiseVideo(VideoMemory& video) {
  // A machine starts as DOS leaves the adapter: colour text.
  setMode(video, kTextModeColour);
}

void videoInterrupt(const dos::REGS& in, dos::REGS& out) {
  Machine::Lock lock(Machine::instance());
  VideoMemory& video = machine().video;
  int page = in.h.bh;
  switch (in.h.ah) {
    case 0x00:
      setMode(video, in.h.al);
      break;
    case 0x01:
      setCursorShape(video, in.x.cx);
      break;
    case 0x02:
      if (validPage(page)) {
        setCursor(video, page, in.h.dh, in.h.dl);
      }
      break;
    case 0x03:
      if (validPage(page)) {
        out.h.dh = video.cursor[page].row;
        out.h.dl = video.cursor[page].column;
        out.x.cx = video.cursorShape;
      }
      break;
    case 0x06:
    case 0x07:
      scrollCells(video, in.h.ch, in.h.cl, in.h.dh, in.h.dl, in.h.al, in.h.ah == 0x06, in.h.bh);
      break;
    case 0x08:
      if (validPage(page)) {
        readCell(video, page, out);
      }
      break;
    case 0x09:
      if (validPage(page)) {
        writeRepeated(video, page, in.h.al, in.h.bl, in.x.cx);
      }
      break;
    case 0x0E:
      if (validPage(page)) {
        teletype(video, page, in.h.al, in.h.bl);
      }
      break;
    case 0x0F:
      out.h.al = video.mode;
      out.h.ah = kGridColumns;
      out.h.bh = video.activePage;
      break;
    default:
      break;  // not served: registers come back as they went in
  }
}

}  // namespace kv

// The sectors of a diskette image as the BIOS disk service reaches them: by
// cylinder, head and sector of the drive's kind, whatever is on them, so a
// diskette DOS cannot read (one never formatted) can be formatted.
#pragma once

#include "platform/dos.h"

namespace kv {

// Reads (02h), writes (03h) or formats (05h) what the registers name, with
// the buffer ES:BX would point at; the BIOS's status (AH).
unsigned char biosSectorTransfer(const dos::REGS& in, void* buffer);

// Drive parameters (08h): the drive type, last cylinder, sector and head.
unsigned char biosDriveParameters(const dos::REGS& in, dos::REGS& out);

}  // namespace kv

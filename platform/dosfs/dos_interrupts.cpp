// The register-only DOS functions (interrupt 21h) and the BIOS disk service
// (interrupt 13h): the diskette check, and the sectors of a diskette image
// (bios_sectors.cpp) for formatting.
#include <ctime>

#include "platform/core/interrupts.h"
#include "platform/core/machine.h"
#include "platform/dos.h"
#include "platform/dosfs/bios_sectors.h"
#include "platform/dosfs/disk_space.h"
#include "platform/dosfs/drive.h"
#include "platform/dosfs/drive_map.h"

namespace {

constexpr unsigned char kStatusOk = 0x00;
constexpr unsigned char kStatusInvalid = 0x01;
constexpr unsigned char kStatusNotReady = 0x80;
constexpr unsigned short kDefaultTransferArea = 0x0080;  // the PSP's, where DOS put it

unsigned char lastDiskStatus = kStatusOk;

void fail(dos::REGS& out, unsigned short error) {
  out.x.ax = error;
  out.x.cflag = 1;
}

// Status of a verify: the BIOS knows diskette drives 0 (A) and 1 (B).
unsigned char verifyStatus(unsigned char biosDrive) {
  if (biosDrive > 1 || !kv::DisketteSpace::isDiskette(biosDrive + 1)) {
    return kStatusInvalid;
  }
  kv::Machine::Lock lock(kv::Machine::instance());
  kv::Drive* drive = kv::driveOf(biosDrive + 1);
  return drive != nullptr && drive->ready() ? kStatusOk : kStatusNotReady;
}

}  // namespace

namespace kv {

void dosInterrupt(const dos::REGS& in, dos::REGS& out) {
  switch (in.h.ah) {
    case 0x0E: {  // select disk
      unsigned count = 0;
      dos::_dos_setdrive(in.h.dl + 1u, &count);
      out.h.al = static_cast<unsigned char>(count);
      break;
    }
    case 0x19:  // current disk
      out.h.al = static_cast<unsigned char>(dos::_getdrive() - 1);
      break;
    case 0x2A:    // get date
    case 0x2C: {  // get time
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      ::localtime_r(&now, &local);
      if (in.h.ah == 0x2A) {
        out.x.cx = static_cast<unsigned short>(local.tm_year + 1900);
        out.h.dh = static_cast<unsigned char>(local.tm_mon + 1);
        out.h.dl = static_cast<unsigned char>(local.tm_mday);
        out.h.al = static_cast<unsigned char>(local.tm_wday);
      } else {
        out.h.ch = static_cast<unsigned char>(local.tm_hour);
        out.h.cl = static_cast<unsigned char>(local.tm_min);
        out.h.dh = static_cast<unsigned char>(local.tm_sec);
        out.h.dl = 0;  // hundredths
      }
      break;
    }
    case 0x2F:  // get disk transfer area
      out.x.bx = kDefaultTransferArea;
      break;
    case 0x36: {  // disk free space
      dos::diskfree_t figures{};
      if (dos::_dos_getdiskfree(in.h.dl, &figures) != 0) {
        out.x.ax = 0xFFFF;  // invalid drive
        break;
      }
      out.x.ax = figures.sectors_per_cluster;
      out.x.bx = figures.avail_clusters;
      out.x.cx = figures.bytes_per_sector;
      out.x.dx = figures.total_clusters;
      break;
    }
    case 0x4F: {  // find next, on the disk transfer area
      unsigned error = dos::_dos_findnext(dos::_dos_getdta());
      if (error != 0) {
        fail(out, static_cast<unsigned short>(error));
      } else {
        out.x.ax = 0;
      }
      break;
    }
    default:
      fail(out, 0x01);  // invalid function
      break;
  }
}

void diskInterrupt(const dos::REGS& in, dos::REGS& out, void* buffer) {
  unsigned char status = kStatusInvalid;
  switch (in.h.ah) {
    case 0x00:  // reset
      status = kStatusOk;
      break;
    case 0x01:  // status of the last operation
      out.h.al = lastDiskStatus;
      out.h.ah = kStatusOk;
      out.x.cflag = lastDiskStatus != kStatusOk;
      return;
    case 0x04:  // verify sectors
      status = verifyStatus(in.h.dl);
      if (status != kStatusOk) {
        out.h.al = 0;
      }
      break;
    case 0x02:  // read sectors
    case 0x03:  // write sectors
    case 0x05:  // format a track
      status = biosSectorTransfer(in, buffer);
      if (in.h.ah != 0x05) {
        out.h.al = status == kStatusOk ? in.h.al : 0;  // sectors transferred
      }
      break;
    case 0x08:  // drive parameters
      status = biosDriveParameters(in, out);
      break;
    default:
      status = kStatusInvalid;
      break;
  }
  lastDiskStatus = status;
  out.h.ah = status;
  out.x.cflag = status != kStatusOk;
}

}  // namespace kv

namespace dos {

unsigned _bios_disk(unsigned service, struct diskinfo_t* info) {
  REGS in{};
  in.h.ah = static_cast<unsigned char>(service);
  in.h.dl = static_cast<unsigned char>(info->drive);
  in.h.dh = static_cast<unsigned char>(info->head);
  in.h.ch = static_cast<unsigned char>(info->track);
  in.h.cl = static_cast<unsigned char>(info->sector);
  in.h.al = static_cast<unsigned char>(info->nsectors);
  REGS out = in;  // what the registers hold unless the BIOS sets them
  out.x.cflag = 0;
  kv::diskInterrupt(in, out, info->buffer);
  return out.x.ax;
}

}  // namespace dos

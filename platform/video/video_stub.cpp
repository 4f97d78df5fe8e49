// Placeholder until the video BIOS lands; replaced by the video module.
#include <cstring>

#include "platform/core/machine.h"

#include "platform/core/interrupts.h"
#include "platform/video/video.h"
#include "platform/video/video_memory.h"

namespace kv {
void startVideoProcess() {}
void initialiseVideo(VideoMemory& video) { std::memset(&video, 0, sizeof video); }
void videoInterrupt(const dos::REGS&, dos::REGS&) {}
void writeScreenDump(const char*) {}
void writeNumberedDump() {}
}  // namespace kv

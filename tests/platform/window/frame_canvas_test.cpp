// The window's canvas: what it paints step by step is what it would paint
// from scratch, and it says which rows changed.
#include "platform/window/frame_canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/screen.h"

namespace {

using kv::FrameCanvas;
using kv::MouseDriver;
using kv::VideoMemory;

std::vector<std::uint32_t> pixelsOf(const FrameCanvas& canvas) {
  return {canvas.pixels(), canvas.pixels() + canvas.width() * canvas.height()};
}

struct Step {
  std::string what;
  std::function<void(VideoMemory&, MouseDriver&)> change;
};

// Each change is shown by the canvas that saw the ones before as a fresh
// canvas shows the result, at both scales.
TEST(FrameCanvas, PaintsStepByStepWhatItWouldPaintAfresh) {
  const Step steps[] = {
      {"a character", [](VideoMemory& v, MouseDriver&) { kv::writeCell(v, 3, 5, 'A', 0x1E); }},
      {"the pointer shown",
       [](VideoMemory&, MouseDriver& m) {
         m.visibility = 1;
         m.x = 40;
         m.y = 50;
       }},
      {"the pointer moved",
       [](VideoMemory&, MouseDriver& m) {
         m.x = 635;
         m.y = 475;
       }},
      {"a fill under the pointer",
       [](VideoMemory& v, MouseDriver&) {
         kv::fillPixels(v, {600, 460, 639, 479}, 4, kv::TextViewEffect::wearsAway);
       }},
      {"the pointer hidden", [](VideoMemory&, MouseDriver& m) { m.visibility = 0; }},
      {"a palette change", [](VideoMemory& v, MouseDriver&) { v.palette[4] = 0x3F; }},
      {"a text mode", [](VideoMemory& v, MouseDriver&) { kv::setMode(v, kv::kTextModeColour); }},
      {"text and the pointer over it",
       [](VideoMemory& v, MouseDriver& m) {
         kv::writeCell(v, 24, 79, 'Z', 0x4F);
         m.visibility = 1;
         m.x = 79 * 8 + 3;
         m.y = 24 * 16 + 3;
       }},
      {"the pointer off the text", [](VideoMemory&, MouseDriver& m) { m.x = 0; }},
  };
  for (const int scale : {1, 2}) {
    auto video = std::make_unique<VideoMemory>();
    kv::initialiseVideo(*video);
    kv::setMode(*video, kv::kGraphicsMode);
    MouseDriver mouse{};
    mouse.installed = 1;
    FrameCanvas canvas(scale);
    canvas.update(*video, mouse);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what + " at scale " + std::to_string(scale));
      step.change(*video, mouse);
      ++video->generation;
      canvas.update(*video, mouse);
      FrameCanvas fresh(scale);
      fresh.update(*video, mouse);
      EXPECT_TRUE(pixelsOf(canvas) == pixelsOf(fresh));
    }
  }
}

// Only the rows a change touched are shown again: within one character's cell, the
// rows the pointer left and those it came to; nothing for an unchanged screen.
TEST(FrameCanvas, GivesTheRowsThatChanged) {
  auto video = std::make_unique<VideoMemory>();
  kv::initialiseVideo(*video);
  kv::setMode(*video, kv::kGraphicsMode);
  MouseDriver mouse{};
  FrameCanvas canvas(2);
  ASSERT_EQ(canvas.update(*video, mouse).size(), 1u) << "everything the first time";
  EXPECT_TRUE(canvas.update(*video, mouse).empty());

  kv::writeCell(*video, 5, 10, 'x', 7);
  ++video->generation;
  std::vector<kv::RowBand> bands = canvas.update(*video, mouse);
  ASSERT_EQ(bands.size(), 1u);
  // Within the cell: the rows of the glyph's ink.
  EXPECT_GE(bands[0].top, 5 * 16 * 2);
  EXPECT_LE(bands[0].bottom, 6 * 16 * 2);

  mouse.installed = 1;
  mouse.visibility = 1;
  mouse.x = 100;
  mouse.y = 300;
  bands = canvas.update(*video, mouse);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].top, 300 * 2);
  EXPECT_EQ(bands[0].bottom, (300 + 19) * 2);
  mouse.y = 10;
  bands = canvas.update(*video, mouse);
  ASSERT_EQ(bands.size(), 2u) << "where it was and where it is";
  EXPECT_EQ(bands[0].top, 10 * 2);
  EXPECT_EQ(bands[1].top, 300 * 2);
}

}  // namespace

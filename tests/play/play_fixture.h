// A fresh game set up as at the start of play: mode 12, the play window,
// the world initialised and the first status line drawn.
#pragma once

#include <gtest/gtest.h>

#include "display/graphics.h"
#include "display/services.h"
#include "frame/procedures.h"
#include "platform/headless/headless_platform.h"

namespace vs::playtest {

class PlayFixture : public ::testing::Test {
 protected:
  PlayFixture() {
    setScreenMode(ctx.display, 12);
    setLogicalWindow(ctx.display, 100, 100, 740, 580);
    initWorld(ctx);
    drawStatusLine(ctx);
  }

  // Colour stored at the pixel of a logical point, wherever the viewport is.
  int colourAt(double x, double y) const {
    const PixelPoint p = mapPoint(ctx.display, x, y);
    return ctx.display.row(p.y)[p.x];
  }
  // Colour of a pixel, `dx`, `dy` pixels from the pixel of a logical point.
  int colourNear(double x, double y, int dx, int dy) const {
    const PixelPoint p = mapPoint(ctx.display, x, y);
    return ctx.display.row(p.y + dy)[p.x + dx];
  }
  // Stars that stand still in the top-left corner, outside the play viewport.
  void parkStars() {
    for (int i = 1; i <= 70; ++i) {
      w.starX[i] = 105;
      w.starY[i] = 105;
      w.starSpeed[i] = 0;
    }
  }
  // No rocks at all.
  void removeRocks() { w.rockCount = 0; }

  HeadlessPlatform platform;
  Context ctx{platform};
  WorldState& w = ctx.world;
};

// The random generator run on a machine of its own, to follow the draws the
// game makes.
class ScratchGenerator {
 public:
  explicit ScratchGenerator(uint32_t seed) : machine_(platform_) { machine_.randomSeed = seed; }
  void reseed(float clock) { reseedRandom(machine_, clock); }
  float next() { return randomUnit(machine_); }
  uint32_t seed() const { return machine_.randomSeed; }

 private:
  HeadlessPlatform platform_;
  Machine machine_;
};

}  // namespace vs::playtest

// A fresh game set up as at the start of play: mode 12, the play window,
// the world initialised and the first status line drawn.
#pragma once

#include <gtest/gtest.h>

#include "machine/graphics.h"
#include "machine/services.h"
#include "platform/headless/headless_platform.h"
#include "play/play.h"
#include "support/start_of_play.h"

namespace vs::playtest {

class PlayFixture : public ::testing::Test {
 protected:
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

  testing::StartOfPlay scene;
  HeadlessPlatform& platform = scene.platform;
  Context& ctx = scene.ctx;
  WorldState& w = ctx.world;
};

using testing::ScratchGenerator;

}  // namespace vs::playtest

// The play-area doors: frame counts, edges, what moves behind them, and how
// each mode ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "frame/init_world.h"
#include "machine/errors.h"
#include "machine/graphics.h"
#include "sequence_fixture.h"

namespace vs::seqtest {
namespace {

struct DoorFrame {
  std::string mode;
  int16_t left, right;
  int64_t tick;
  int16_t shipX, shipY, shipAngle, shotX;
};

class DoorRecorder : public GameObserver {
 public:
  explicit DoorRecorder(const HeadlessPlatform& p) : platform_(p) {}
  void doorsFrameEnds(const Context& ctx, const char* mode, int16_t left, int16_t right) override {
    const WorldState& w = ctx.world;
    frames.push_back(
        {mode, left, right, platform_.tick(), w.shipX, w.shipY, w.shipAngle, w.shotX[1]});
    if (onFrame) onFrame(ctx, frames.back());
  }
  std::vector<DoorFrame> frames;
  std::function<void(const Context&, const DoorFrame&)> onFrame;

 private:
  const HeadlessPlatform& platform_;
};

class DoorsTest : public ::testing::Test {
 protected:
  DoorsTest() {
    setScreenMode(ctx.display, 12);
    setLogicalWindow(ctx.display, 100, 100, 740, 580);
    initWorld(ctx);
    for (int i = 1; i <= 70; ++i) {  // still stars, outside the play viewport
      w.starX[i] = 105;
      w.starY[i] = 105;
      w.starSpeed[i] = 0;
    }
  }

  int pixel(int x, int y) const { return ctx.display.row(y)[x]; }

  // Closes the doors and returns how the program ended.
  ProgramExit close(std::string_view mode = "close") {
    platform.setKeys({{400, KeyEntry{'\r', 0}}});  // for the closing screen
    try {
      runDoors(ctx, mode);
    } catch (const ProgramExit& e) {
      return e;
    }
    ADD_FAILURE() << "the closing doors returned";
    return {-1, EndReason::kNone};
  }

  void placeRocks() {
    w.rockCount = 3;
    w.rockState[1] = "s4";
    w.rockX[1] = 400, w.rockY[1] = 300, w.rockVelX[1] = 3, w.rockVelY[1] = -2, w.rockSpin[1] = 350;
    w.rockState[2] = "false";
    w.rockX[2] = 500, w.rockY[2] = 500, w.rockVelX[2] = 5, w.rockVelY[2] = 5, w.rockSpin[2] = 7;
    w.rockState[3] = "s3";
    w.rockX[3] = 700, w.rockY[3] = 300, w.rockVelX[3] = 5, w.rockVelY[3] = 0, w.rockSpin[3] = 0;
  }

  HeadlessPlatform platform;
  DoorRecorder recorder{platform};
  Context ctx{platform, &recorder};
  WorldState& w = ctx.world;
};

TEST_F(DoorsTest, OpeningSlidesThePanelsApartIn79Frames) {
  // The screen as the title leaves it: the grey panels over the play area.
  setLogicalWindow(ctx.display, 0, 0, 639, 479);  // pixels, one to one
  fillBox(ctx.display, 16, 26, 634, 464, 8);
  setLogicalWindow(ctx.display, 100, 100, 740, 580);
  const int16_t angle = w.shipAngle, shipY = w.shipY;
  w.starX[1] = 600, w.starY[1] = 110, w.starSpeed[1] = 2;  // above the play viewport
  // Each frame the panels still cover everything left of the opening and right
  // of it, the ship's rows included, and their inner edges are cleared.
  const PixelPoint ship = mapPoint(ctx.display, w.shipX, w.shipY);
  const int rows[] = {100, 300, ship.y - 12, ship.y, ship.y + 12};
  recorder.onFrame = [&](const Context& c, const DoorFrame& f) {
    const DisplayState& d = c.display;
    for (int y : rows) {
      if (f.left - 1 >= 16) {
        ASSERT_EQ(d.row(y)[f.left - 1], 8) << "left panel at " << f.left;
      }
      if (f.right + 1 <= 634) {
        ASSERT_EQ(d.row(y)[f.right + 1], 8) << "right panel at " << f.right;
      }
    }
    ASSERT_EQ(d.row(300)[f.left + 2], 0) << "left stripe at " << f.left;
    ASSERT_EQ(d.row(300)[f.right - 3], 0) << "right stripe at " << f.right;
  };
  runDoors(ctx, "open");

  ASSERT_EQ(recorder.frames.size(), 79u);
  for (size_t k = 1; k <= recorder.frames.size(); ++k) {
    const DoorFrame& f = recorder.frames[k - 1];
    EXPECT_EQ(f.mode, "open");
    EXPECT_EQ(f.right, 320 + 4 * static_cast<int>(k)) << k;
    EXPECT_EQ(f.left, std::max(16, 320 - 4 * static_cast<int>(k))) << k;
    EXPECT_EQ(f.tick, static_cast<int64_t>(k) - 1) << "one frame per clock tick";
  }
  EXPECT_EQ(platform.tick(), 79);

  EXPECT_EQ(w.shipAngle, angle + 79);
  EXPECT_EQ(w.shipY, shipY - 79);
  EXPECT_EQ(w.starX[1], 600 - 2 * 79);

  // The panels are gone; what is left outside the ship is black.
  const PixelPoint end = mapPoint(ctx.display, w.shipX, w.shipY);
  for (int y = 25; y <= 465; ++y) {
    for (int x = 15; x <= 635; ++x) {
      if (std::abs(x - end.x) <= 17 && std::abs(y - end.y) <= 17) continue;
      ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
    }
  }
  // The finish: the play viewport with its frame, and "Energy" in colour 9.
  EXPECT_EQ(ctx.display.viewport.x1, 15);
  EXPECT_EQ(ctx.display.viewport.y2, 465);
  EXPECT_EQ(pixel(14, 240), 9);
  EXPECT_EQ(pixel(636, 240), 9);
  EXPECT_EQ(pixel(320, 24), 9);
  EXPECT_EQ(pixel(320, 466), 9);
  EXPECT_EQ(ctx.display.textColour, 9);
  int energyPixels = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 16; x < 64; ++x) energyPixels += pixel(x, y) == 9;
  }
  EXPECT_GT(energyPixels, 30);
  EXPECT_EQ(ctx.display.textRow, 2);
}

// The opening reads no key: Esc pressed while the doors slide waits in the
// queue for the first frame of play, whatever came after it.
TEST_F(DoorsTest, KeysDuringTheOpeningWaitForPlay) {
  platform.setKeys({{10, KeyEntry{27, 0}}, {40, KeyEntry{' ', 0}}});
  runDoors(ctx, "open");
  EXPECT_EQ(platform.tick(), 79);
  EXPECT_EQ(pollKey(ctx), "\x1b");
  EXPECT_EQ(pollKey(ctx), " ");
}

TEST_F(DoorsTest, ClosingRuns80FramesThenTheClosingScreenEndsTheProgram) {
  placeRocks();
  w.shotActive[1] = "true";
  w.shotsInFlight = 1;
  w.shotOriginX[1] = 400, w.shotOriginY[1] = 300, w.shotAngle[1] = 90 + 270;  // to the right
  w.shotRange[1] = 10, w.shotSpeed[1] = 0;
  // Faster than play allows, turning past 360.
  w.shipX = 200, w.shipY = 300, w.shipVelX = -20, w.shipVelY = 0, w.shipAngle = 355, w.turnRate = 8;

  const ProgramExit end = close();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.reason, EndReason::kGameOver);
  EXPECT_EQ(ctx.display.mode, 13);

  ASSERT_EQ(recorder.frames.size(), 80u);
  for (size_t k = 1; k <= recorder.frames.size(); ++k) {
    const DoorFrame& f = recorder.frames[k - 1];
    EXPECT_EQ(f.mode, "close");
    EXPECT_EQ(f.right, 640 - 4 * static_cast<int>(k)) << k;
    EXPECT_EQ(f.left, std::min(322, 10 + 4 * static_cast<int>(k))) << k;
  }
  EXPECT_EQ(recorder.frames.back().left, 322);
  EXPECT_EQ(recorder.frames.back().right, 320);

  // Rocks drift without wrapping and spin with the reset to 1 past 360.
  EXPECT_EQ(w.rockX[1], 400 + 3 * 80);
  EXPECT_EQ(w.rockY[1], 300 - 2 * 80);
  EXPECT_EQ(w.rockSpin[1], 70);  // 350 + 1 a frame: 361 in frame 11 becomes 1
  EXPECT_EQ(w.rockX[2], 500);    // an empty slot stays
  EXPECT_EQ(w.rockSpin[2], 7);
  EXPECT_EQ(w.rockX[3], 700 + 5 * 80);  // far out of the play area
  EXPECT_EQ(w.rockSpin[3], 36);         // 365 in frame 73 becomes 1

  // The shot flies on: 10 units further each frame until its range is spent.
  EXPECT_EQ(recorder.frames[0].shotX, 410);
  EXPECT_EQ(recorder.frames[1].shotX, 420);
  EXPECT_EQ(w.shotActive[1], "false");
  EXPECT_EQ(w.shotsInFlight, 0);

  // The ship keeps its speed undamped by any limit and its turn rate.
  EXPECT_EQ(recorder.frames[0].shipX, 220);
  EXPECT_EQ(recorder.frames[1].shipX, 240);  // 19.80 more, not a clamped 15
  EXPECT_EQ(recorder.frames[0].shipAngle, 1);
  EXPECT_EQ(recorder.frames[1].shipAngle, 9);
  EXPECT_EQ(w.turnRate, 8);
}

TEST_F(DoorsTest, ClosingGreysThePlayAreaFromBothSides) {
  placeRocks();
  w.shipStatus = kShipDestroyed;
  recorder.onFrame = [&](const Context& c, const DoorFrame& f) {
    const DisplayState& d = c.display;
    // Panels: logical 100..leftEdge + 104 and rightEdge + 95..740.
    const PixelPoint leftInner = mapPoint(d, f.left + 104, 300);
    const PixelPoint rightInner = mapPoint(d, f.right + 95, 300);
    for (int x = 15; x <= leftInner.x; ++x) ASSERT_EQ(d.row(300)[x], 8) << x << " at " << f.left;
    for (int x = std::max(rightInner.x, 15); x <= 635; ++x) {
      ASSERT_EQ(d.row(300)[x], 8) << x << " at " << f.right;
    }
    if (leftInner.x + 1 < rightInner.x - 1) {  // the opening between them is black
      ASSERT_EQ(d.row(300)[leftInner.x + 1], 0) << f.left;
      ASSERT_EQ(d.row(300)[rightInner.x - 1], 0) << f.right;
    }
    ASSERT_EQ(d.row(24)[300], 9);  // the play area's frame stays drawn
  };
  close();
  ASSERT_EQ(recorder.frames.size(), 80u);
}

TEST_F(DoorsTest, ClosingOverADestroyedShipLeavesItWhereItWas) {
  placeRocks();
  w.shipStatus = kShipDestroyed;
  w.shipX = 400, w.shipY = 300, w.shipVelX = 3, w.shipVelY = -2, w.shipAngle = 45, w.turnRate = 4;
  close();
  ASSERT_EQ(recorder.frames.size(), 80u);
  EXPECT_EQ(w.shipX, 400);
  EXPECT_EQ(w.shipY, 300);
  EXPECT_EQ(w.shipAngle, 45);
  EXPECT_EQ(w.shipVelX, 3);
  EXPECT_EQ(w.rockX[1], 640);  // the rocks still moved
}

TEST_F(DoorsTest, AnyOtherModeTextClosesWithoutMovingAnything) {
  placeRocks();
  w.shipX = 400, w.shipVelX = 3, w.shipAngle = 45, w.turnRate = 4;
  w.starX[1] = 600, w.starY[1] = 300, w.starSpeed[1] = 2;
  const ProgramExit end = close("Close");
  EXPECT_EQ(end.status, 0);
  ASSERT_EQ(recorder.frames.size(), 80u);
  EXPECT_EQ(recorder.frames.front().mode, "close");
  EXPECT_EQ(recorder.frames.front().left, 14);
  EXPECT_EQ(recorder.frames.back().left, 322);
  EXPECT_EQ(w.rockX[1], 400);
  EXPECT_EQ(w.rockSpin[1], 350);
  EXPECT_EQ(w.shipX, 400);
  EXPECT_EQ(w.shipAngle, 45);
  EXPECT_EQ(w.starX[1], 600 - 2 * 80);  // only the stars move
}

}  // namespace
}  // namespace vs::seqtest

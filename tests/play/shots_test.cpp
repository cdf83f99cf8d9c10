/*
 * Launches shots by filling their slots directly, then steps them with updateShots and checks
 * slots, counter and screen pixels. A call takes the slots in order: it erases an active shot,
 * places it at origin plus range along its table direction, lets the range grow by 10 plus the
 * speed, and then either ends the shot or draws it. Ending resets the range to 80, lowers the
 * count of shots in flight and leaves the later slots for the next call.
 */
#include <vector>

#include "play_fixture.h"

namespace vs::playtest {
namespace {

// Table indices of the four headings; along them the tables' small errors
// round away within the shots' range.
constexpr int16_t kRight = 360, kDown = 450, kLeft = 540, kUp = 270;

class Shots : public PlayFixture {
 protected:
  Shots() {
    parkStars();
    removeRocks();
  }
  // The position is left unset, because updateShots derives it from origin, angle and range. The
  // counter must rise with every launch, since an ending shot takes one off it again.
  void launch(int s, int16_t index, int16_t x, int16_t y, int16_t range = 35, int16_t speed = 0) {
    w.shotActive[s] = "true";
    // An index into the direction tables, which is the heading plus 270.
    w.shotAngle[s] = index;
    w.shotOriginX[s] = x;
    w.shotOriginY[s] = y;
    w.shotRange[s] = range;
    w.shotSpeed[s] = speed;
    w.shotsInFlight = static_cast<int16_t>(w.shotsInFlight + 1);
  }
  // The shot is a centre pixel in 14, a ring of radius 1 in 4 and one of radius 2 in 11. The
  // diagonal neighbour lies between the rings and stays 0.
  void expectShotDrawnAt(int x, int y) {
    EXPECT_EQ(colourAt(x, y), 14);
    EXPECT_EQ(colourNear(x, y, 1, 0), 4);
    EXPECT_EQ(colourNear(x, y, 0, -1), 4);
    EXPECT_EQ(colourNear(x, y, 2, 0), 11);
    EXPECT_EQ(colourNear(x, y, -2, 1), 11);
    EXPECT_EQ(colourNear(x, y, 1, 1), 0);
  }
};

// With speed 0 a shot is drawn at 35, 45, ..., 285 from its origin; the call
// that places it at 295 makes the range 305 and ends it there undrawn.
TEST_F(Shots, FlightWithoutSpeedLasts26Frames) {
  launch(1, kRight, 200, 340);
  std::vector<int> drawnAt;
  // The limit of 40 calls keeps a shot that fails to end from looping forever.
  for (int call = 0; call < 40 && w.shotActive[1] == "true"; ++call) {
    updateShots(ctx);
    if (w.shotActive[1] == "true") {
      ASSERT_EQ(w.shotY[1], 340);
      expectShotDrawnAt(w.shotX[1], 340);
      drawnAt.push_back(w.shotX[1] - 200);
    }
  }
  ASSERT_EQ(drawnAt.size(), 26u);
  EXPECT_EQ(drawnAt.front(), 35);
  EXPECT_EQ(drawnAt.back(), 285);
  // 200 + 295: the ending call still stores the new position, though it draws nothing there.
  EXPECT_EQ(w.shotX[1], 495);
  EXPECT_EQ(w.shotRange[1], 80);
  EXPECT_EQ(w.shotsInFlight, 0);
  EXPECT_EQ(colourAt(485, 340), 0) << "erased before it ended";
  EXPECT_EQ(colourAt(495, 340), 0) << "not drawn where it ended";
}

TEST_F(Shots, SpeedAddsToTheRangeGrowth) {
  launch(1, kRight, 200, 340, 35, 5);
  updateShots(ctx);
  EXPECT_EQ(w.shotX[1], 235) << "placed with the range before growth";
  EXPECT_EQ(w.shotRange[1], 50);
  updateShots(ctx);
  EXPECT_EQ(w.shotX[1], 250);
}

TEST_F(Shots, EndsOnlyBeyondTheRangeAndFrameLimits) {
  struct Case {
    const char* what;
    int16_t index, originX, originY, range;
    bool ends;
  };
  // Each pair sits on a limit and one step past it. The range is tested after its growth, so 290
  // becomes 300 and flies on while 291 becomes 301 and ends. The frame is tested with the new
  // position: 795 + 35 is 830, still inside.
  const Case cases[] = {
      {"range 300", kRight, 200, 340, 290, false}, {"range 301", kRight, 200, 340, 291, true},
      {"x 830", kRight, 795, 340, 35, false},      {"x 831", kRight, 796, 340, 35, true},
      {"x 20", kLeft, 55, 340, 35, false},         {"x 19", kLeft, 54, 340, 35, true},
      {"y 670", kDown, 400, 635, 35, false},       {"y 671", kDown, 400, 636, 35, true},
      {"y 20", kUp, 400, 55, 35, false},           {"y 19", kUp, 400, 54, 35, true},
  };
  for (const Case& c : cases) {
    w.shotsInFlight = 0;
    launch(1, c.index, c.originX, c.originY, c.range);
    updateShots(ctx);
    EXPECT_EQ(w.shotActive[1], c.ends ? "false" : "true") << c.what;
    EXPECT_EQ(w.shotRange[1], c.ends ? 80 : c.range + 10) << c.what;
    EXPECT_EQ(w.shotsInFlight, c.ends ? 0 : 1) << c.what;
    w.shotActive[1] = "false";
  }
}

// The slots after an ending shot are not erased, moved or drawn in that call.
TEST_F(Shots, AnEndingShotEndsTheCall) {
  // Slot 4 flies alone for one call first, so that it has a drawn position and a range of 45 that
  // the next call must leave untouched.
  launch(4, kDown, 300, 200);
  updateShots(ctx);
  ASSERT_EQ(w.shotY[4], 235);
  launch(1, kRight, 200, 400);
  // A range of 295 grows to 305 in the next call, which ends this shot.
  launch(3, kRight, 200, 300, 295);
  updateShots(ctx);
  EXPECT_EQ(w.shotX[1], 235) << "slot 1 comes first and moves";
  EXPECT_EQ(w.shotActive[3], "false");
  EXPECT_EQ(w.shotY[4], 235);
  EXPECT_EQ(w.shotRange[4], 45);
  expectShotDrawnAt(300, 235);
  updateShots(ctx);
  EXPECT_EQ(w.shotY[4], 245) << "moves on in the next call";
  EXPECT_EQ(colourAt(300, 235), 0);
}

TEST_F(Shots, FreeSlotsAreSkippedWithoutErasing) {
  w.shotActive[2] = "false";
  w.shotX[2] = 300;
  w.shotY[2] = 300;
  // Painted where the free slot says its shot is, so an erase of that slot would show.
  setPixel(ctx.display, 300, 300, 14);
  w.shotActive[5] = "";  // anything but "true" is free
  w.shotX[5] = 350;
  w.shotY[5] = 300;
  setPixel(ctx.display, 350, 300, 14);
  updateShots(ctx);
  EXPECT_EQ(colourAt(300, 300), 14);
  EXPECT_EQ(colourAt(350, 300), 14);
  EXPECT_EQ(w.shotX[2], 300);
  EXPECT_EQ(w.shotsInFlight, 0);
}

}  // namespace
}  // namespace vs::playtest
